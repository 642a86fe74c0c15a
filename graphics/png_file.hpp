/** @file Writing a picture to a PNG file, its alpha kept. */
#pragma once

#include <filesystem>

#include "tarvelune/graphics/surface.hpp"

namespace gfx {

/// Writes the surface's pixels to `file` as an 8-bit RGBA PNG: with their opacity for a surface
/// with alpha (PixelLayout::argb8888), opaque otherwise. The file is written beside its place
/// and renamed over it, so a failure never leaves half a picture. Throws gfx::Error naming the
/// file and the cause (`cannot write "out.png": ...`) when it cannot be written, and for a
/// surface of no pixels, which PNG cannot hold.
void write_png(const Surface& surface, const std::filesystem::path& file);

}  // namespace gfx
