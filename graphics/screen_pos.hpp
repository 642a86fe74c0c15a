/** @file A point on the window, in pixels: x to the right, y downward. */
#pragma once

namespace gfx {

struct ScreenPos {
    double x = 0.0;
    double y = 0.0;

    friend constexpr bool operator==(ScreenPos, ScreenPos) = default;
};

}  // namespace gfx
