/** @file What the map tests write: tileset images, map files, layer data encoded as Tiled encodes
 * it, and a map told as text, so two maps can be compared line by line. */
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvelune/engine/tile_map.hpp"
#include "tests/support/files.hpp"

namespace support {

/// The colour of tile `id` in the atlases write_atlas() draws: each tile one flat colour.
std::uint32_t tile_colour(int id);

/// A scratch folder for map files and their images.
class MapDir : public ScratchDir {
public:
    MapDir() : ScratchDir("tarvelune-maps") {}

    /// Writes `content` to `name` (folders made as needed) and gives its path.
    std::filesystem::path write(const std::string& name, const std::string& content) const;

    /// Writes a PNG atlas of `columns` × `rows` tiles of `tile_width` × `tile_height` pixels,
    /// tile i filled with tile_colour(i), opaque; `margin` and `spacing` pixels around and
    /// between them are magenta (255, 0, 255).
    std::filesystem::path write_atlas(const std::string& name, int columns, int rows, int tile_width, int tile_height,
                                      int margin = 0, int spacing = 0) const;

    /// Writes a PNG of `width` × `height` pixels, each the straight 0xAARRGGBB `argb(x, y)` gives.
    std::filesystem::path write_image(const std::string& name, int width, int height,
                                      const std::function<std::uint32_t(int x, int y)>& argb) const;
};

///@{
/// Layer data as Tiled encodes it: little-endian 32-bit words; compressed; in base64.
std::string words_bytes(const std::vector<std::uint32_t>& words);
std::string zlib_bytes(std::string_view bytes);
std::string gzip_bytes(std::string_view bytes);
std::string zstd_bytes(std::string_view bytes);
std::string base64(std::string_view bytes);
std::string csv(const std::vector<std::uint32_t>& words);
///@}

/// The map as lines of text: every field of the model, in order, paths shown from `root`.
std::string describe(const engine::TileMap& map, const std::filesystem::path& root);

/// Whether `program` is on the PATH.
bool have_program(const std::string& program);

}  // namespace support
