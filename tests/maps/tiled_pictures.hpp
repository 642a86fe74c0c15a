/** @file Pictures of maps to hold against each other: the map editor's own, drawn by its
 * command-line renderer tmxrasterizer, and the engine's; both cut to their drawn pixels. Maps
 * written as TMX for them. */
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tarvelune/graphics/color.hpp"
#include "tarvelune/graphics/surface.hpp"
#include "tests/support/map_files.hpp"

namespace maps_test {

/// A picture's pixels, straight RGBA, cut to the smallest rectangle holding every pixel that
/// is not wholly transparent; wholly transparent pixels are all (0, 0, 0, 0).
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<gfx::Rgba> pixels;  ///< row by row

    gfx::Rgba at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

/// The surface's picture, cut.
Picture picture_of(const gfx::Surface& surface);

/// Why tmxrasterizer cannot be run here (it is not installed), or nothing.
std::optional<std::string> without_tmxrasterizer();

/// tmxrasterizer's picture of `map` (a file in `dir`): headless, with --no-smoothing, at `scale`,
/// with animations advanced by `advance_ms` when given. Throws std::runtime_error when it fails.
Picture tiled_picture(const support::MapDir& dir, const std::string& map, double scale = 1.0,
                      std::optional<std::int64_t> advance_ms = std::nullopt);

/// The same size and pixels; each channel of each pixel within `tolerance`, where both are
/// not wholly transparent (and both wholly transparent otherwise). Says where they differ.
testing::AssertionResult same_picture(const Picture& engine, const Picture& tiled, int tolerance = 0);

/// A tile layer's data as Tiled writes it, in one of its encodings: "csv", "base64" (words
/// uncompressed), "zlib", "gzip" or "zstd" (compressed words in base64).
std::string layer_data(const std::vector<std::uint32_t>& gids, const std::string& encoding = "csv");

/// A tile layer element of `width` × `height` cells.
std::string tile_layer(int id, const std::string& name, int width, int height, const std::vector<std::uint32_t>& gids,
                       const std::string& attributes = "", const std::string& encoding = "csv");

/// A whole isometric TMX map of `width` × `height` cells of 64 × 32 (unless `tile` says
/// otherwise), holding `body` (tilesets and layers).
std::string tmx_map(int width, int height, const std::string& body, const std::string& attributes = "",
                    int tile_width = 64, int tile_height = 32);

/// An atlas tileset element with its image, of `count` tiles of `tile_width` × `tile_height`
/// on `columns` columns; `inner` goes inside it (a tile offset, tiles' animations).
std::string atlas_tileset(std::uint32_t first_gid, const std::string& name, const std::string& image, int tile_width,
                          int tile_height, int count, int columns, int margin = 0, int spacing = 0,
                          const std::string& inner = "", const std::string& attributes = "");

/// Writes an atlas of `columns` × `rows` tiles of `tile_width` × `tile_height` (margin and
/// spacing magenta) whose every pixel has a colour of its own, so that a picture shows which
/// pixel of which tile landed where. Each tile is a diamond on its bottom, `tile_width` / 2
/// high, with a post up its middle to its top, clear elsewhere; `soft` gives the diamond a rim
/// and the post a band of partial alpha.
std::filesystem::path write_pattern_atlas(const support::MapDir& dir, const std::string& name, int columns, int rows,
                                          int tile_width, int tile_height, int margin = 0, int spacing = 0,
                                          bool soft = false, int seed = 0);

/// The gids of a `width` × `height` layer turned `quarters` quarter turns as the projection
/// turns the map: a quarter puts cell (x, y) at (y, width - 1 - x) of a map `height` wide.
std::vector<std::uint32_t> turned_cells(const std::vector<std::uint32_t>& gids, int width, int height, int quarters);

}  // namespace maps_test
