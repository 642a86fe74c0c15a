/** @file Drawing a tile map's layers on a part of a surface, as the map editor draws them, with a
 * game's items among them: what the renderer's map frames and a map's picture share. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "tarvelune/engine/camera.hpp"
#include "tarvelune/engine/iso_math.hpp"
#include "tarvelune/engine/grid_pos.hpp"
#include "tarvelune/engine/map_drawing.hpp"
#include "tarvelune/engine/raised_ground.hpp"
#include "tarvelune/engine/renderer.hpp"
#include "tarvelune/engine/tile_map.hpp"
#include "tarvelune/graphics/image.hpp"
#include "tarvelune/graphics/rect.hpp"
#include "tarvelune/graphics/surface.hpp"

namespace engine::internal {

/// What is drawn on top at a pixel, as a probe finds it.
struct MapHit {
    enum class Kind { cell, object, image, item };
    Kind kind = Kind::cell;
    const Layer* layer = nullptr;  ///< the layer of a cell, an object or an image; an item's layer
    GridPos cell;                  ///< a cell's place, or an item's cell
    std::size_t index = 0;         ///< an object's place in its layer, an item's in its list
    std::size_t list = 0;          ///< the list of items an item is in
};

/// A drawing that finds what is drawn on top at pixel (x, y) instead of drawing: each cell,
/// object, image and item that can reach the pixel is drawn alone on it, in the drawing's order,
/// and the last whose drawing changes the pixel is the hit.
struct MapProbe {
    int x = 0;
    int y = 0;
    bool tiles_only = false;  ///< the tile layers' cells alone: no objects, images or items drawn
    std::optional<MapHit> hit;
};

/// Everything one drawing of a map depends on.
struct MapScene {
    const TileMap* map = nullptr;
    const IsoCamera* iso = nullptr;  ///< its projection: the map's tile size, a rotation and a zoom
    const Camera* camera = nullptr;  ///< its scroll, added to every position
    std::int64_t time_ms = 0;        ///< how far its tile animations have run
    gfx::Scaling scaling = gfx::Scaling::nearest;
    std::span<const LayerItems> items;  ///< a game's items, by the layer they stand in
    Reach item_reach;                   ///< how far the hooks draw from an item's anchor
    bool parallax = true;               ///< whether layers move by their parallax factors
    gfx::Rect repeat_area;              ///< what a repeated image layer fills, on the surface
    const GroundSidesHook* sides = nullptr;  ///< what draws raised cells' sides; none for draw_earth_sides()
    bool elevation = true;                   ///< whether cells stand at their levels; the editor's picture is flat
    MapProbe* probe = nullptr;               ///< a pick's probe, when the drawing is one
    /// Whether what is put in order is the whole view (repeat_area), as a whole frame orders it,
    /// only what reaches the clip being drawn: a part of a picture of raised cells or boxes,
    /// whose order over the part alone may differ where outlines only touch.
    bool order_whole = false;
    /// When given, the parts of the clip to draw, none overlapping another: each cell, object, image and item is drawn in
    /// each of them that its drawing may reach, clipped to it, in one pass in the drawing's order
    /// (with order_whole, the whole view's order is made once for them all).
    std::span<const gfx::Rect> areas = {};
};

/// Fills the surface (within its clip) with the window's colour, then with the map's own where
/// it has one, as a frame of the map begins.
void fill_background(gfx::Surface& surface, gfx::Color background, const TileMap& map);

/// Draws every visible layer of the scene's map, bottom first, and the items among them, on
/// the part `clip` of the surface (which it clips to): only the cells, objects and items that
/// can reach it. Draws no background.
void paint_map(gfx::Surface& surface, const MapScene& scene, gfx::Rect clip);

/// Where a `cells` rectangle of the map's cells lies under `iso` before scrolling (edges
/// included, as map_rect()), widened by the layers' offsets as the map editor widens the
/// picture it renders: each side by the most that any layer (with its groups' offsets) is moved
/// past it, in whole pixels of the map, then zoomed.
PixelRect picture_rect(const TileMap& map, const IsoCamera& iso);

/// Whether the map's cells stand at levels (a tile's, a layer's elevation, the map's heights) or
/// an item has a box other than the flat cell: the painter then orders them by their boxes.
bool ordered_by_boxes(const TileMap& map, std::span<const LayerItems> items);

/// Where a tile object's picture lies on the screen under `iso`, before scrolling and before its
/// layers' offsets, as the drawing places it (in every turn of the view); none when it is not drawn.
std::optional<PixelRect> tile_object_rect(const TileMap& map, const IsoCamera& iso, const MapObject& object);

/// Whether any visible layer moves by a parallax factor other than 1, so that a scroll moves
/// it by another step than the rest.
bool has_parallax(const TileMap& map);

}  // namespace engine::internal
