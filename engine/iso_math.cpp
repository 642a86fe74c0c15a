#include "tarvelune/engine/iso_math.hpp"

#include <cstdint>

namespace engine {
namespace {

struct Rotated {
    std::int64_t x;
    std::int64_t y;
};

// Worked in 64 bits so that n - x cannot overflow for a cell far outside the grid.
Rotated rotated(int rotation, int grid_size, int x, int y) {
    const std::int64_t n = std::int64_t{grid_size} - 1;
    switch (rotation) {
        case 1: return {y, n - x};
        case 2: return {n - x, n - y};
        case 3: return {n - y, x};
        default: return {x, y};
    }
}

}  // namespace

void IsoCamera::rotate(int direction) {
    // Both remainders lie in -3..3, so the sum cannot overflow; C++'s % keeps the sign of the
    // dividend, hence the second pass to land in 0..3.
    rotation = ((rotation % 4 + direction % 4) % 4 + 4) % 4;
}

GridPos IsoCamera::get_rotated_coords(int x, int y) const {
    const Rotated r = rotated(rotation, grid_size, x, y);
    return {static_cast<int>(r.x), static_cast<int>(r.y)};
}

ScreenPos IsoCamera::to_screen(int x, int y) const {
    const Rotated r = rotated(rotation, grid_size, x, y);
    // Real halves: an odd tile width puts anchors on half pixels rather than drifting a pixel
    // per cell.
    const double half_w = tile_width / 2.0;
    const double half_h = tile_height / 2.0;
    return {static_cast<double>(r.x - r.y) * half_w, static_cast<double>(r.x + r.y) * half_h};
}

double IsoCamera::depth(int x, int y) const {
    const Rotated r = rotated(rotation, grid_size, x, y);
    return static_cast<double>(r.x + r.y);
}

}  // namespace engine
