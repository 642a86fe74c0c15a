/** @file A point on the window, in pixels: x to the right, y downward. */
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

namespace gfx {

/// A point in pixels, possibly between pixels or off the window.
struct ScreenPos {
    double x = 0.0;  ///< to the right
    double y = 0.0;  ///< downward

    /// Same point.
    friend constexpr bool operator==(ScreenPos, ScreenPos) = default;
};

/// A coordinate cut toward zero to a whole pixel. Converting a double beyond int's range is
/// undefined, so far-off values are held well inside it (still far off any surface, with room
/// for a shape's size); NaN has no pixel at all.
inline std::optional<int> whole_pixel(double v) {
    if (std::isnan(v)) return std::nullopt;
    constexpr double limit = 1 << 30;
    return static_cast<int>(std::clamp(v, -limit, limit));
}

}  // namespace gfx
