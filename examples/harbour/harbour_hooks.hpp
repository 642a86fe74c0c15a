/** @file How the keeper and the crates are drawn: with tiles of the map's own tileset. */
#pragma once

#include <tarvelune/engine/tile_map.hpp>

namespace harbour {

/// The tiles of the harbour's tileset that the game draws itself.
inline constexpr std::uint32_t CRATE_TILE = 12;
inline constexpr std::uint32_t KEEPER_TILE = 13;

/// Registers the draw hooks of the items "keeper" and "crate": their tiles of the map's first
/// tileset, standing on their cell as the map's own tiles do, at the projection's zoom. `map`
/// must outlive every frame drawn.
void register_harbour_hooks(const engine::TileMap& map);

}  // namespace harbour
