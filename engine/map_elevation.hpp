/** @file The level each cell of a tile map stands at: the heights a game sets, and the elevation a map editor gives its tiles and layers. */
#pragma once

#include "tarvelune/engine/tile_map.hpp"

namespace engine {

/// The property by which a map made in the editor raises ground: an int or float number of
/// levels, on a tile of a tileset (every cell showing that tile stands that high) or on a layer
/// or group (all its cells stand that much higher).
inline constexpr const char* ELEVATION_PROPERTY = "elevation";

/// The elevation a list of properties gives: its ELEVATION_PROPERTY when an int or a float, else 0.
double elevation_of(const Properties& properties);

/// The level cell (x, y) of tile layer `layer` of `map` stands at: the map's own height there
/// (TileMap::heights, which a game sets), plus the elevation property of the tile in that cell,
/// plus that of the layer and of each group it is in. 0 for a flat map; a property of another
/// type counts as 0. `layer` is one of the map's own layers (found by TileMap::find_layer(), or
/// walked through TileMap::layers).
double cell_elevation(const TileMap& map, const Layer& layer, int x, int y);

/// The lowest and highest levels the map's tile layers' cells stand at, cells with no tile left
/// out, and 0 among them: what IsoCamera::lowest and IsoCamera::highest take for the ground of
/// this map (a game adds the height of its tallest boxes).
struct ElevationRange {
    double lowest = 0;   ///< 0, or below it
    double highest = 0;  ///< 0, or above it

    /// Same range.
    friend constexpr bool operator==(ElevationRange, ElevationRange) = default;
};

/// The range of every visible tile layer's cells (see ElevationRange).
ElevationRange elevation_range(const TileMap& map);

}  // namespace engine
