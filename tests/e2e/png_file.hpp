/** @file Writes an image as an 8-bit RGB PNG file. */
#pragma once

#include <filesystem>

#include "tests/support/pixels.hpp"

namespace e2e {
using namespace support;  // the helpers every test area shares

/// Throws std::runtime_error when the file cannot be written.
void write_png(const std::filesystem::path& path, const Image& image);

}  // namespace e2e
