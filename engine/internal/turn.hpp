/** @file The quarter turns of the grid in 64 bits, for the projection and for picking. */
#pragma once

#include <cstdint>

namespace engine::internal {

/// A cell of the turned grid. 64 bits, so that a grid of any int size, turned about a map of
/// any int size, has its turned cells in range.
struct Rotated {
    std::int64_t x;
    std::int64_t y;
};

/// (x, y) turned `rotation` quarters on a map `width` cells along x and `height` along y. A
/// quarter turn makes the map `height` wide and `width` high: (x, y) goes to (y, width - 1 - x).
inline Rotated rotated(int rotation, int width, int height, std::int64_t x, std::int64_t y) {
    const std::int64_t w = std::int64_t{width} - 1;
    const std::int64_t h = std::int64_t{height} - 1;
    switch (rotation) {
        case 1: return {y, w - x};
        case 2: return {w - x, h - y};
        case 3: return {h - y, x};
        default: return {x, y};
    }
}

/// The inverse turn: turned (rx, ry) back to the cell it shows.
inline Rotated unrotated(int rotation, int width, int height, std::int64_t rx, std::int64_t ry) {
    const std::int64_t w = std::int64_t{width} - 1;
    const std::int64_t h = std::int64_t{height} - 1;
    switch (rotation) {
        case 1: return {w - ry, rx};
        case 2: return {w - rx, h - ry};
        case 3: return {ry, h - rx};
        default: return {rx, ry};
    }
}

}  // namespace engine::internal
