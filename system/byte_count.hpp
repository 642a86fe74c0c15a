/** @file Sizes in words, for the lines that say a file or a block is too large. */
#pragma once

#include <cstdint>
#include <string>

namespace sys {

/// A mebibyte, 2^20 bytes: what "MiB" stands for in the engine's lines.
inline constexpr std::uint64_t MEBIBYTE = std::uint64_t(1) << 20;

/// A count of bytes in words, with its mebibytes when it is a whole number of them:
/// "268435456 bytes (256 MiB)", "1000 bytes".
std::string bytes_in_words(std::uint64_t bytes);

/// A size in whole mebibytes, rounded up so it is never less than the size: "1526 MiB".
std::string mebibytes_in_words(std::uint64_t bytes);

}  // namespace sys
