/*
 * Works out once, from the map, which cells can be stood on, and then answers lookups from that
 * row-by-row grid. Every cell starts open and the layers only close cells, so their order does not
 * matter.
 */
#include "harbour_town.hpp"

#include <cmath>

namespace harbour {
namespace {

// A missing tile, missing data or an absent property all count as not blocking.
bool blocks(const engine::TileMap& map, std::uint32_t gid) {
    const std::optional<engine::TileRef> tile = map.tile(gid);
    if (!tile) return false;
    const engine::TileData* data = tile->tileset->tile(tile->id);
    const bool* value = data != nullptr ? data->properties.get<bool>("blocks") : nullptr;
    return value != nullptr && *value;
}

}  // namespace

Town::Town(const engine::TileMap& map) : _width(map.width), _height(map.height) {
    _open.assign(std::size_t(_width) * std::size_t(_height), true);
    for (const engine::Layer& layer : map.layers) {
        if (const engine::TileLayer* tiles = layer.tiles(); tiles && layer.name == "ground") {
            for (int y = 0; y < _height; ++y)
                for (int x = 0; x < _width; ++x)
                    if (blocks(map, tiles->cell(x, y).gid)) _open[std::size_t(y * _width + x)] = false;
        }
        if (const engine::ObjectLayer* objects = layer.objects(); objects && layer.name == TOWN_LAYER) {
            for (const engine::MapObject& object : objects->objects) {
                if (object.tile.empty() || !blocks(map, object.tile.gid)) continue;
                // A tile object stands on the cell whose nearest corner it is placed at.
                const int x = int(std::floor(object.position.x / map.tile_height - 0.5));
                // With a tile height of 32, y = 96 gives 3 - 0.5 = 2.5, so row 2. Floor keeps
                // slightly negative results at -1, which the next test drops; a bare cast would
                // make them 0.
                const int y = int(std::floor(object.position.y / map.tile_height - 0.5));
                if (x >= 0 && x < _width && y >= 0 && y < _height) _open[std::size_t(y * _width + x)] = false;
            }
        }
    }
}

// The range is tested first: x equal to the width would otherwise read the next row's first cell.
bool Town::open(engine::GridPos cell) const {
    return cell.x >= 0 && cell.x < _width && cell.y >= 0 && cell.y < _height &&
           _open[std::size_t(cell.y * _width + cell.x)];
}

}  // namespace harbour
