#include "tarvelune/engine/iso_math.hpp"

#include <algorithm>
#include <cstdint>

#include "internal/projector.hpp"
#include "internal/turn.hpp"

namespace engine {
namespace {

using internal::Rotated;
using internal::rotated;
using internal::unrotated;

// A step on the rotated grid turned back into a step on the grid: the inverse turn without the
// shift by n.
Rotated unrotated_step(int rotation, std::int64_t dx, std::int64_t dy) {
    switch (rotation) {
        case 1: return {-dy, dx};
        case 2: return {-dx, -dy};
        case 3: return {dy, -dx};
        default: return {dx, dy};
    }
}

}  // namespace

void IsoCamera::rotate(int direction) {
    // Both remainders lie in -3..3, so the sum cannot overflow; C++'s % keeps the sign of the
    // dividend, hence the second pass to land in 0..3.
    rotation = ((rotation % 4 + direction % 4) % 4 + 4) % 4;
}

GridPos IsoCamera::get_rotated_coords(int x, int y) const {
    const Rotated r = rotated(rotation, map_width(), map_height(), x, y);
    return {static_cast<int>(r.x), static_cast<int>(r.y)};
}

ScreenPos IsoCamera::to_screen(int x, int y) const {
    // Real halves of the real drawn size: an odd tile width, or a zoom, puts anchors between
    // pixels rather than drifting a pixel every few cells.
    return internal::Projector(*this).to_screen(x, y);
}

double IsoCamera::depth(int x, int y) const { return internal::Projector(*this).depth(x, y); }

ScreenPos IsoCamera::to_screen(int x, int y, const WorldBox& box) const {
    return internal::Projector(*this).to_screen(x, y, box);
}

GridPos IsoCamera::get_unrotated_coords(int rx, int ry) const {
    const Rotated r = unrotated(rotation, map_width(), map_height(), rx, ry);
    return {static_cast<int>(r.x), static_cast<int>(r.y)};
}

GridPos IsoCamera::grid_step(ScreenDirection direction) const {
    // On the rotated grid x runs down-right and y down-left on the screen.
    Rotated step{0, 0};
    switch (direction) {
        case ScreenDirection::up: step = {-1, -1}; break;
        case ScreenDirection::down: step = {1, 1}; break;
        case ScreenDirection::left: step = {-1, 1}; break;
        case ScreenDirection::right: step = {1, -1}; break;
        case ScreenDirection::up_left: step = {-1, 0}; break;
        case ScreenDirection::up_right: step = {0, -1}; break;
        case ScreenDirection::down_left: step = {0, 1}; break;
        case ScreenDirection::down_right: step = {1, 0}; break;
    }
    const Rotated r = unrotated_step(rotation, step.x, step.y);
    return {static_cast<int>(r.x), static_cast<int>(r.y)};
}

ScreenPos IsoCamera::tile_centre(int x, int y) const {
    const ScreenPos anchor = to_screen(x, y);
    return {anchor.x, anchor.y + drawn_tile_height() / 2.0};
}

namespace {

// The grid's rotated cells fill a rectangle, rx0..rx1 by ry0..ry1.
struct RotatedSpan {
    std::int64_t rx0, rx1, ry0, ry1;
};

RotatedSpan rotated_span(const IsoCamera& iso, int grid_width, int grid_height) {
    const Rotated a = rotated(iso.rotation, iso.map_width(), iso.map_height(), 0, 0);
    const Rotated b = rotated(iso.rotation, iso.map_width(), iso.map_height(), grid_width - 1, grid_height - 1);
    return {std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y)};
}

}  // namespace

PixelRect map_rect(const IsoCamera& iso, int grid_width, int grid_height) {
    if (grid_width <= 0 || grid_height <= 0) return {};
    // The corners' tiles reach furthest.
    const auto [rx0, rx1, ry0, ry1] = rotated_span(iso, grid_width, grid_height);
    const double half_w = iso.drawn_tile_width() / 2.0;
    const double half_h = iso.drawn_tile_height() / 2.0;
    // Each corner as a tile's vertex is computed (anchor, then the vertex), so the rectangle's
    // edges are exactly where the tiles' are.
    const double far_left = static_cast<double>(rx0 - ry1) * half_w - half_w;
    const double far_right = static_cast<double>(rx1 - ry0) * half_w + half_w;
    // What is raised reaches above the tiles' top, what is sunk below their bottom; a range of
    // levels that leaves out 0 still holds the flat outline.
    const double far_top = static_cast<double>(rx0 + ry0) * half_h - std::max(iso.highest, 0.0) * iso.drawn_level_height();
    const double far_bottom = static_cast<double>(rx1 + ry1) * half_h + iso.drawn_tile_height() -
                              std::min(iso.lowest, 0.0) * iso.drawn_level_height();
    return {std::min(far_left, far_right), std::min(far_top, far_bottom), std::max(far_left, far_right),
            std::max(far_top, far_bottom)};
}

PixelRect map_rect(const IsoCamera& iso) { return map_rect(iso, iso.map_width(), iso.map_height()); }

MapDiamond map_diamond(const IsoCamera& iso, int grid_width, int grid_height) {
    if (grid_width <= 0 || grid_height <= 0) return {};
    const auto [rx0, rx1, ry0, ry1] = rotated_span(iso, grid_width, grid_height);
    const double half_w = iso.drawn_tile_width() / 2.0;
    const double half_h = iso.drawn_tile_height() / 2.0;
    // As map_rect(): the corner tiles' anchors, then their outer vertices.
    const auto anchor = [&](std::int64_t rx, std::int64_t ry) {
        return ScreenPos{static_cast<double>(rx - ry) * half_w, static_cast<double>(rx + ry) * half_h};
    };
    const ScreenPos top = anchor(rx0, ry0);
    const ScreenPos right = anchor(rx1, ry0);
    const ScreenPos bottom = anchor(rx1, ry1);
    const ScreenPos left = anchor(rx0, ry1);
    return {top,
            {right.x + half_w, right.y + half_h},
            {bottom.x, bottom.y + iso.drawn_tile_height()},
            {left.x - half_w, left.y + half_h}};
}

MapDiamond map_diamond(const IsoCamera& iso) { return map_diamond(iso, iso.map_width(), iso.map_height()); }

}  // namespace engine
