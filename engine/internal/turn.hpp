/** @file The quarter turns of the grid in 64 bits, for the projection and for picking. */
#pragma once

#include <cstdint>

namespace engine::internal {

/// A cell of the turned grid. 64 bits, so that a grid of any int size, turned about a grid_size
/// of any int, has its turned cells in range.
struct Rotated {
    std::int64_t x;
    std::int64_t y;
};

/// (x, y) turned `rotation` quarters about a grid of `grid_size` cells a side.
inline Rotated rotated(int rotation, int grid_size, std::int64_t x, std::int64_t y) {
    const std::int64_t n = std::int64_t{grid_size} - 1;
    switch (rotation) {
        case 1: return {y, n - x};
        case 2: return {n - x, n - y};
        case 3: return {n - y, x};
        default: return {x, y};
    }
}

/// The inverse turn: turned (rx, ry) back to the cell it shows.
inline Rotated unrotated(int rotation, int grid_size, std::int64_t rx, std::int64_t ry) {
    const std::int64_t n = std::int64_t{grid_size} - 1;
    switch (rotation) {
        case 1: return {n - ry, rx};
        case 2: return {n - rx, n - ry};
        case 3: return {ry, n - rx};
        default: return {rx, ry};
    }
}

}  // namespace engine::internal
