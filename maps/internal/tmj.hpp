/** @file Tiled's JSON formats: TMJ maps, TSJ tilesets and TJ object templates. */
#pragma once

#include <cstdint>

#include "tarvelune/engine/tile_map.hpp"
#include "tarvelune/engine/tileset.hpp"
#include "map_building.hpp"
#include "source_file.hpp"

namespace maps::internal {

/// The map a JSON map file holds. Throws MapError.
engine::TileMap read_tmj(const SourceFile& file, LoadContext& context);

/// The tileset a JSON tileset file holds, its tile 0 at global id `first_gid`. Throws MapError.
engine::Tileset read_tsj(const SourceFile& file, std::uint32_t first_gid, LoadContext& context);

/// The object template a JSON template file holds. Throws MapError.
ObjectTemplate read_tj(const SourceFile& file, LoadContext& context);

}  // namespace maps::internal
