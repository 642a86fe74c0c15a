/** @file What is drawn on top at a window pixel of a tile map's frame: a game's item, a cell of a tile layer, a tile object, an image layer; and the cell of the map's ground there. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "tarvelune/engine/grid_pos.hpp"
#include "tarvelune/engine/item_picking.hpp"
#include "tarvelune/engine/map_drawing.hpp"
#include "tarvelune/engine/renderer.hpp"
#include "tarvelune/engine/tile_map.hpp"

namespace engine {

/// What a map's frame shows on top at a pixel: one of a game's items, or else what the map
/// itself draws there.
struct MapPicked {
    /// A game's item: its place in its list and its cell; none when the map's own drawing is on top.
    std::optional<Picked> item;
    std::size_t item_list = 0;       ///< which of the LayerItems lists the item is in
    const Layer* layer = nullptr;    ///< the layer of the cell, object or image on top, or that the item stands in
    std::optional<GridPos> cell;     ///< the tile layer's cell on top, when one is
    std::optional<std::size_t> object;  ///< the place in its layer of the tile object on top, when one is

    /// Same item, layer, cell and object.
    friend bool operator==(const MapPicked&, const MapPicked&) = default;
};

/// What is drawn on top at window pixel (x, y) when `renderer` draws `map` with `items` at
/// `time_ms` (render_frame() of a map) on a surface the size of its camera's view; none where
/// nothing is drawn, or outside the view. As pick_item() does for items, the cells, objects,
/// images and items that can reach the pixel are drawn there again, alone and in the frame's
/// order, by the same drawing code (the hooks, IsoRenderer::ground_sides), and the last whose
/// drawing changes the pixel is on top: a raised cell by its top and its sides, a tall tile by
/// its opaque pixels, a character standing in front of a cliff rather than the cliff.
std::optional<MapPicked> pick_map(const IsoRenderer& renderer, const TileMap& map, std::span<const LayerItems> items,
                                  int x, int y, std::int64_t time_ms = 0);

/// The same for items in the layer the map names for them (see the other render_frame()).
std::optional<MapPicked> pick_map(const IsoRenderer& renderer, const TileMap& map, std::span<const DrawItem> items,
                                  int x, int y, std::int64_t time_ms = 0);

/// The cell of the map's ground drawn on top at (x, y): of the cells of its visible tile layers,
/// the last drawn whose tile (or side, raised) changes the pixel, as if no object, image or item
/// were drawn. The cell a player points at on raised terrain, whatever stands on it.
std::optional<MapPicked> pick_map_cell(const IsoRenderer& renderer, const TileMap& map, int x, int y,
                                       std::int64_t time_ms = 0);

}  // namespace engine
