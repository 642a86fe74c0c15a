/** @file The compressions of a layer's data: zlib, gzip and zstd. */
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace maps::internal {

/// The bytes that `data`, compressed as `compression` ("zlib", "gzip" or "zstd"), stands for;
/// never more than `expected` + 1 of them, however much more the data holds, so a caller that
/// expects `expected` bytes can tell too few and too many apart without unpacking a bomb.
/// Throws Refusal for another compression, for corrupt data, for data that stops before the end
/// of its stream, and for bytes after that end.
std::string decompress(std::string_view compression, std::string_view data, std::size_t expected);

}  // namespace maps::internal
