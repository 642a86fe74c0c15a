/** @file Test helpers: a surface's pixels as sets, and exact references to compare drawings with. */
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <utility>

#include <gtest/gtest.h>

#include "tarvelune/graphics/color.hpp"
#include "tarvelune/graphics/surface.hpp"

namespace support {

using Pixel = std::pair<int, int>;  ///< x, y
using PixelSet = std::set<Pixel>;

/// Exactly representable in every layout under test, so it reads back unchanged.
inline constexpr gfx::Color INK{255, 255, 255};

/// Every pixel of the surface that reads back as `ink`.
PixelSet painted(const gfx::Surface& surface, gfx::Color ink = INK);

/// Every pixel of a width × height area for which `inside(x, y)` holds.
PixelSet pixels_where(int width, int height, const std::function<bool(int, int)>& inside);

/// Equal sets, or a failure naming a few of the missing and the unexpected pixels.
testing::AssertionResult same_pixels(const PixelSet& actual, const PixelSet& expected);

struct IntPoint {
    std::int64_t x = 0;
    std::int64_t y = 0;
};

/// Whether (x, y) lies inside the polygon by the even-odd rule or on its boundary, in exact
/// integer arithmetic.
bool polygon_covers(std::span<const IntPoint> polygon, std::int64_t x, std::int64_t y);

/// The first row whose bytes differ between two surfaces of one size and layout, or -1 when
/// they hold the same picture byte for byte.
int first_differing_row(const gfx::Surface& a, const gfx::Surface& b);

/// What a drawing changed beyond what it told the surface (gfx::Surface::note_changes): the
/// first pixel that differs between `before` and `after` outside every area noted since the
/// surface's last changes_shown(); none when the notes account for every change, or when the
/// changes are unknown (the whole surface is then shown, which is never wrong).
std::optional<Pixel> unnoted_change(const gfx::Surface& before, const gfx::Surface& after);

}  // namespace support
