/** @file Drawing a tile map's layers on a part of a surface, as the map editor draws them, with a
 * game's items among them: what the renderer's map frames and a map's picture share. */
#pragma once

#include <cstdint>
#include <span>

#include "tarvelune/engine/camera.hpp"
#include "tarvelune/engine/iso_math.hpp"
#include "tarvelune/engine/map_drawing.hpp"
#include "tarvelune/engine/renderer.hpp"
#include "tarvelune/engine/tile_map.hpp"
#include "tarvelune/graphics/image.hpp"
#include "tarvelune/graphics/rect.hpp"
#include "tarvelune/graphics/surface.hpp"

namespace engine::internal {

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
};

/// Draws every visible layer of the scene's map, bottom first, and the items among them, on
/// the part `clip` of the surface (which it clips to): only the cells, objects and items that
/// can reach it. Draws no background.
void paint_map(gfx::Surface& surface, const MapScene& scene, gfx::Rect clip);

/// Where a `cells` rectangle of the map's cells lies under `iso` before scrolling (edges
/// included, as map_rect()), widened by the layers' offsets as the map editor widens the
/// picture it renders: each side by the most that any layer (with its groups' offsets) is moved
/// past it, in whole pixels of the map, then zoomed.
PixelRect picture_rect(const TileMap& map, const IsoCamera& iso);

/// Whether any visible layer moves by a parallax factor other than 1, so that a scroll moves
/// it by another step than the rest.
bool has_parallax(const TileMap& map);

}  // namespace engine::internal
