/** @file A tile layer's data, as Tiled writes it: CSV, or base64 of 32-bit words, maybe compressed. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tarvelune/engine/tile_layer.hpp"

namespace maps::internal {

/// The `count` words of CSV data: whole numbers from 0 to 2^32 - 1 between commas, white space
/// anywhere around them (a comma after the last is allowed). Throws Refusal for anything else,
/// and when there are fewer or more than `count`.
std::vector<std::uint32_t> read_csv(std::string_view text, std::size_t count);

/// The `count` words of base64 data: little-endian 32-bit words, compressed as `compression`
/// ("" for none, "zlib", "gzip" or "zstd"). Throws Refusal for bad base64, an unknown
/// compression, corrupt compressed data, and fewer or more words than `count`.
std::vector<std::uint32_t> read_base64(std::string_view text, std::string_view compression, std::size_t count);

/// Throws Refusal when `got` words are not the `count` a layer has (`more`: more than `count`,
/// however many).
void check_count(std::size_t got, std::size_t count);

/// A word of layer data as a cell: the global id in the low 28 bits, the horizontal, vertical
/// and diagonal flips in bits 31, 30 and 29. Bit 28, a hexagonal map's third of a turn, means
/// nothing on an isometric map and is dropped.
constexpr engine::Cell cell_of(std::uint32_t word) {
    return {word & 0x0FFFFFFFu, (word & 0x80000000u) != 0, (word & 0x40000000u) != 0, (word & 0x20000000u) != 0};
}

}  // namespace maps::internal
