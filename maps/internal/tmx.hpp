/** @file Tiled's XML formats: TMX maps, TSX tilesets and TX object templates. */
#pragma once

#include <cstdint>

#include "tarvelune/engine/tile_map.hpp"
#include "tarvelune/engine/tileset.hpp"
#include "map_building.hpp"
#include "source_file.hpp"

namespace maps::internal {

/// The map a TMX file holds. Throws MapError.
engine::TileMap read_tmx(const SourceFile& file, LoadContext& context);

/// The tileset a TSX file holds, its tile 0 at global id `first_gid`. Throws MapError.
engine::Tileset read_tsx(const SourceFile& file, std::uint32_t first_gid, LoadContext& context);

/// The object template a TX template file holds. Throws MapError.
ObjectTemplate read_tx(const SourceFile& file, LoadContext& context);

}  // namespace maps::internal
