/** @file A map's animated cells and tile objects, and the rectangles of the screen whose picture
 * their animations change between two times: what a kept map frame draws again as time runs. */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tarvelune/engine/camera.hpp"
#include "tarvelune/engine/iso_math.hpp"
#include "tarvelune/engine/tile_map.hpp"
#include "tarvelune/graphics/rect.hpp"

namespace engine::internal {

/// Every cell of a tile layer and every tile object whose tile is animated, found once for a
/// map as it stands: a map whose cells change is drawn whole (mark_changed()), and found again.
struct AnimatedTiles {
    struct Tile {
        const TileData* data = nullptr;  ///< its animation
        ScreenPos offset;                ///< its layer's offset with its groups', in the map's pixels
        const MapObject* object = nullptr;  ///< a tile object; null for a cell
        double x = 0, y = 0;             ///< a cell's place
        double level = 0;                ///< the level a cell stands at (cell_elevation()); 0 for an object
        double size = 0;                 ///< a cell's: the largest side of any of its frames' pictures, in the map's pixels
        ScreenPos tile_offset;           ///< a cell's: its tileset's offset for its pictures
    };
    std::vector<Tile> tiles;
};

/// Finds the animated cells and tile objects of `map`, in every layer, shown or not.
std::shared_ptr<const AnimatedTiles> find_animated_tiles(const TileMap& map);

/// Adds to `out` the rectangle on the surface that each of `animated`'s tiles may cover, under
/// `iso` scrolled by `camera`, for those that show another frame at `to_ms` than at `from_ms`;
/// only what meets `area`, cut to it. Each rectangle holds every frame's picture, whichever way
/// a cell flips it, lifted by its level.
void changed_tile_areas(const AnimatedTiles& animated, const TileMap& map, const IsoCamera& iso, const Camera& camera,
                        std::int64_t from_ms, std::int64_t to_ms, gfx::Rect area, std::vector<gfx::Rect>& out);

}  // namespace engine::internal
