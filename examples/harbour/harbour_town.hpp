/** @file The harbour's rules, read from its map: where the keeper may walk and crates may stand. */
#pragma once

#include <vector>

#include <tarvelune/engine/grid_pos.hpp>
#include <tarvelune/engine/tile_map.hpp>

namespace harbour {

/// The layer the keeper and the crates stand in: an object layer of the map, with its houses,
/// trees and lamps (the map names it for items with the bool property "items").
inline constexpr const char* TOWN_LAYER = "town";

/// Where the keeper stands when no save says otherwise: on the crossroads by the quay.
inline constexpr engine::GridPos START{10, 8};

/// The cells the map lets a body stand on: on the map, over a ground tile that does not block
/// (water does), and under no tile object of the town layer that does (a house, a tree, a lamp).
/// A tile blocks when the tileset gives it the bool property "blocks".
class Town {
public:
    /// Reads the map's ground and town layers. The map is kept by reference.
    explicit Town(const engine::TileMap& map);

    int width() const { return _width; }
    int height() const { return _height; }

    /// Whether the cell is on the map and free of water and of what stands in the town.
    bool open(engine::GridPos cell) const;

private:
    int _width = 0;
    int _height = 0;
    std::vector<bool> _open;  ///< row by row
};

}  // namespace harbour
