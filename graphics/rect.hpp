/** @file An axis-aligned rectangle of whole pixels, for clipping and for the parts of a picture that changed. */
#pragma once

#include <algorithm>
#include <cstdint>

namespace gfx {

/// The pixels x..x + w - 1 of rows y..y + h - 1; empty when w or h is not positive.
struct Rect {
    int x = 0;  ///< left column
    int y = 0;  ///< top row
    int w = 0;  ///< width in pixels
    int h = 0;  ///< height in pixels

    /// Whether it holds no pixel.
    constexpr bool empty() const { return w <= 0 || h <= 0; }

    /// Same rectangle.
    friend constexpr bool operator==(Rect, Rect) = default;
};

/// The pixels both hold; empty (at 0, 0) when they share none.
constexpr Rect intersection(Rect a, Rect b) {
    const std::int64_t left = std::max(a.x, b.x);
    const std::int64_t top = std::max(a.y, b.y);
    const std::int64_t right = std::min(std::int64_t(a.x) + a.w, std::int64_t(b.x) + b.w);
    const std::int64_t bottom = std::min(std::int64_t(a.y) + a.h, std::int64_t(b.y) + b.h);
    if (a.empty() || b.empty() || left >= right || top >= bottom) return {};
    return {int(left), int(top), int(right - left), int(bottom - top)};
}

/// The smallest rectangle holding both; an empty one adds nothing.
constexpr Rect bounding_union(Rect a, Rect b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    const int left = std::min(a.x, b.x);
    const int top = std::min(a.y, b.y);
    const std::int64_t right = std::max(std::int64_t(a.x) + a.w, std::int64_t(b.x) + b.w);
    const std::int64_t bottom = std::max(std::int64_t(a.y) + a.h, std::int64_t(b.y) + b.h);
    return {left, top, int(right - left), int(bottom - top)};
}

}  // namespace gfx
