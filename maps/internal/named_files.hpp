/** @file The files a map names, in either of Tiled's formats: tilesets and object templates. */
#pragma once

#include <cstdint>
#include <filesystem>

#include "tarvelune/engine/tileset.hpp"
#include "map_building.hpp"

namespace maps::internal {

/// Reads the tileset file `path`, in either format, its tile 0 at global id `first_gid`. Throws
/// MapError for a fault inside the file, and Refusal when the file cannot be read at all or is in
/// neither format (the file that names it says where).
engine::Tileset read_tileset_file(const std::filesystem::path& path, std::uint32_t first_gid, LoadContext& context);

/// The object template in the file `path` (TX or JSON), read once for a load however many
/// objects are made from it. Throws as read_tileset_file() does.
const ObjectTemplate& read_template_file(const std::filesystem::path& path, LoadContext& context);

}  // namespace maps::internal
