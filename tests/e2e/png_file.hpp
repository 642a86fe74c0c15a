/** @file Writes an image as an 8-bit RGB PNG file. */
#pragma once

#include <filesystem>

#include "tests/e2e/pixels.hpp"

namespace e2e {

/// Throws std::runtime_error when the file cannot be written.
void write_png(const std::filesystem::path& path, const Image& image);

}  // namespace e2e
