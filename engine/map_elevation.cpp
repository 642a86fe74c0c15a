/*
 * Adds up a cell's level from three sources: the map's own height there, the elevation property of
 * the tile in it, and those of its layer and the groups around it. For a single cell the layer
 * tree is searched from the root for its layer, while the range over the whole map carries the
 * groups' sum down as it walks. Both read the property through elevation_of().
 */
#include "tarvelune/engine/map_elevation.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace engine {
namespace {

double number(const Properties& properties) { return elevation_of(properties); }

// The elevation of `target` and of the groups it is in, when it is in `layers`.
std::optional<double> layer_elevation(const std::vector<Layer>& layers, const Layer& target) {
    for (const Layer& layer : layers) {
        // Layers are matched by address, so a copy of a layer is not found. The sum is made on the
        // way back up: a layer of 1 inside a group of 2 gives 1, then 3.
        if (&layer == &target) return number(layer.properties);
        if (const GroupLayer* group = layer.group())
            if (const std::optional<double> inside = layer_elevation(group->layers, target))
                return number(layer.properties) + *inside;
    }
    return std::nullopt;
}

double tile_elevation(const TileMap& map, std::uint32_t gid) {
    if (gid == 0) return 0.0;
    const std::optional<TileRef> tile = map.tile(gid);
    if (!tile) return 0.0;
    const TileData* data = tile->tileset->tile(tile->id);
    return data ? number(data->properties) : 0.0;
}

void range_of(const TileMap& map, const std::vector<Layer>& layers, double above, bool visible, ElevationRange& range) {
    for (const Layer& layer : layers) {
        const double here = above + number(layer.properties);
        // Visibility is passed down, so a visible layer in a hidden group is left out of the
        // range.
        const bool shown = visible && layer.visible;
        if (const GroupLayer* group = layer.group()) range_of(map, group->layers, here, shown, range);
        const TileLayer* tiles = layer.tiles();
        if (!tiles || !shown) continue;
        const CellRect b = tiles->bounds();
        for (int row = 0; row < b.height; ++row) {
            // A row is indexed from the left edge of the bounds, the heights by map position: with
            // b.x = -16, column 0 is x = -16.
            const std::span<const Cell> cells = tiles->row(b.y + row);
            for (int col = 0; col < b.width; ++col) {
                if (cells[std::size_t(col)].empty()) continue;
                const double level = here + map.heights.at(b.x + col, b.y + row) + tile_elevation(map, cells[std::size_t(col)].gid);
                range.lowest = std::min(range.lowest, level);
                range.highest = std::max(range.highest, level);
            }
        }
    }
}

}  // namespace

double elevation_of(const Properties& properties) {
    // get() looks at the first property of the name alone: a string there gives 0, even with a
    // number of the same name after it.
    if (const auto* whole = properties.get<std::int64_t>(ELEVATION_PROPERTY)) return double(*whole);
    if (const auto* real = properties.get<double>(ELEVATION_PROPERTY)) return *real;
    return 0.0;
}

double cell_elevation(const TileMap& map, const Layer& layer, int x, int y) {
    double level = map.heights.at(x, y) + layer_elevation(map.layers, layer).value_or(number(layer.properties));
    if (const TileLayer* tiles = layer.tiles()) level += tile_elevation(map, tiles->cell(x, y).gid);
    return level;
}

ElevationRange elevation_range(const TileMap& map) {
    // Starts at 0 to 0, which a map with no visible tiles keeps.
    ElevationRange range;
    range_of(map, map.layers, 0.0, true, range);
    return range;
}

}  // namespace engine
