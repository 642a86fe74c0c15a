/** @file Where an image drawn at a real position lands: the nearest whole pixel. */
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

namespace gfx::internal {

/// A coordinate rounded to the nearest whole pixel, halves up, held well inside int's range (far
/// off any surface still, with room for an image's size); none for NaN.
inline std::optional<int> nearest_pixel(double v) {
    if (std::isnan(v)) return std::nullopt;
    constexpr double limit = 1 << 30;
    return static_cast<int>(std::floor(std::clamp(v, -limit, limit) + 0.5));
}

}  // namespace gfx::internal
