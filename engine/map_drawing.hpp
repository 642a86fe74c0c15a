/** @file Drawing a tile map as the map editor draws it: its layers bottom first, the cells in view
 * only, a game's own items among a layer's own in depth order, tile animations by the clock. */
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "tarvelune/engine/iso_math.hpp"
#include "tarvelune/engine/renderer.hpp"
#include "tarvelune/engine/tile_map.hpp"
#include "tarvelune/graphics/image.hpp"
#include "tarvelune/graphics/surface.hpp"

namespace engine {

/// A game's own items standing in one layer of a map. They are drawn with that layer, after
/// the layers below it and before those above, in depth order among the layer's own cells or
/// objects: a character walks behind the trees of its layer and under the roofs of the next.
struct LayerItems {
    /// The layer's name, as TileMap::find_layer() finds it; empty for the layer the map names
    /// for items (items_layer()). Items of a layer the map does not have are drawn over every layer.
    std::string layer;
    std::span<const DrawItem> items;  ///< in the order render() would take them
};

/// The name of the layer property by which a map names the layer a game's items stand in: a
/// bool property set to true.
inline constexpr const char* ITEMS_PROPERTY = "items";

/// The layer a map names for a game's items: the first (groups searched in place, a group
/// before the layers in it) whose bool property ITEMS_PROPERTY is true; nullptr when none is,
/// and items with no layer of their own are then drawn over every layer.
const Layer* items_layer(const TileMap& map);

/// The projection a map is drawn with: its tile size, its width and height, rotation 0, zoom 1.
/// An infinite map turns about its cell_bounds().
IsoCamera map_projection(const TileMap& map);

/// How render_map_picture() draws a map.
struct MapPicture {
    double scale = 1.0;        ///< the zoom: 2 draws every tile twice its size
    int rotation = 0;          ///< quarter turns of the view, as IsoCamera::rotation
    std::int64_t time_ms = 0;  ///< how long the tile animations have run, in milliseconds
    gfx::Scaling scaling = gfx::Scaling::nearest;  ///< how images drawn at another size are resized
};

/// The most pixels render_map_picture() draws on at once: 2^27, a 256 × 256 map of 64 × 32
/// tiles at scale 1 (512 MiB while it is drawn).
inline constexpr std::int64_t MAX_PICTURE_PIXELS = std::int64_t{1} << 27;

/// The whole map drawn on a new surface with alpha (gfx::PixelLayout::argb8888): every visible
/// layer bottom first, as the map editor's own renderer draws it, transparent where nothing is
/// drawn, and cut to the smallest rectangle holding every pixel drawn (0 × 0 when none is). What
/// a tool writes as a thumbnail, and what the tests hold against the editor's picture. It is
/// drawn on the editor's canvas, the map's rectangle widened by its layers' offsets, and what
/// reaches past that (a tall tile in the top row) is cut off as the editor cuts it; parallax
/// factors are not applied, as the editor's picture does not. Throws gfx::Error when that
/// canvas would hold more than MAX_PICTURE_PIXELS pixels, and for a scale that is not a
/// positive number gives 0 × 0.
gfx::Surface render_map_picture(const TileMap& map, const MapPicture& how = {});

/// The first time after `ms` at which one of the map's tile animations shows another frame:
/// when a screen showing the map at `ms` is next to be drawn. None for a map with no animated
/// tile.
std::optional<std::int64_t> next_animation_change(const TileMap& map, std::int64_t ms);

}  // namespace engine
