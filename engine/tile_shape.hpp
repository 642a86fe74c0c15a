/** @file The outline of one grid cell on the screen, as every isometric game draws its ground, and of a box standing on the map. */
#pragma once

#include <array>
#include <cmath>

#include "tarvelune/engine/iso_math.hpp"
#include "tarvelune/engine/world_box.hpp"
#include "tarvelune/graphics/screen_pos.hpp"

namespace engine {

namespace internal {

/// A coordinate on the grid of 2^-20 pixel that the renderer puts anchors on: halves of a tile
/// on it add up to its neighbours' anchors exactly. Rounded to nearest without a library call
/// (the renderer's passes over every item use it), which IEEE arithmetic keeps the compiler from
/// folding away.
inline double on_anchor_grid(double v) {
    constexpr double STEPS = 0x1p20;
    constexpr double ROUND = 0x1.8p52;
    const double scaled = v * STEPS;
    if (!(std::abs(scaled) < 0x1p50)) return v;
    return ((scaled + ROUND) - ROUND) / STEPS;
}

inline std::array<gfx::ScreenPos, 4> diamond(gfx::ScreenPos anchor, double half_w, double half_h, double height) {
    return {{
        {anchor.x, anchor.y},
        {anchor.x + half_w, anchor.y + half_h},
        {anchor.x, anchor.y + height},
        {anchor.x - half_w, anchor.y + half_h},
    }};
}

}  // namespace internal

/// The cell's diamond hanging from its anchor point (the top vertex, as the renderer hands it
/// to the hooks): top, right, bottom, left, for tiles `tile_width` × `tile_height`.
inline std::array<gfx::ScreenPos, 4> tile_diamond(gfx::ScreenPos anchor, int tile_width, int tile_height) {
    return internal::diamond(anchor, tile_width / 2.0, tile_height / 2.0, tile_height);
}

/// The same for tiles of the size `iso` draws them at its zoom (drawn_tile_width() ×
/// drawn_tile_height(), real numbers): the diamond that pick_cell() tests, so a hook that fills
/// it is picked exactly at every zoom. At zoom 1 it is tile_diamond(anchor, iso.tile_width,
/// iso.tile_height), point for point.
inline std::array<gfx::ScreenPos, 4> tile_diamond(gfx::ScreenPos anchor, const IsoCamera& iso) {
    // Halves on the grid the renderer lays anchors on, so that a corner is the next tile's anchor.
    const double half_h = internal::on_anchor_grid(iso.drawn_tile_height() / 2.0);
    return internal::diamond(anchor, internal::on_anchor_grid(iso.drawn_tile_width() / 2.0), half_h, 2 * half_h);
}

/// The outline on the screen of an item's box hanging from the item's anchor (see
/// IsoCamera::to_screen(x, y, box)), in `iso`'s orientation and zoom: the six corners of its
/// silhouette, clockwise from the back corner of its top: its top's back, right and (down its
/// right side) its base's right corner, its base's front corner, its base's left corner and (up
/// its left side) its top's left corner. A hook that fills it covers the pixels the renderer
/// orders the item by. A flat box's outline is its footprint's diamond, two corners twice.
inline std::array<gfx::ScreenPos, 6> box_outline(gfx::ScreenPos anchor, const WorldBox& box, const IsoCamera& iso) {
    const double half_w = iso.drawn_tile_width() / 2.0;
    const double half_h = iso.drawn_tile_height() / 2.0;
    const double up = (box.height > 0 ? box.height : 0.0) * iso.drawn_level_height();
    // A quarter turn shows the box's x along the screen's y and the other way round.
    const bool across = iso.rotation % 2 != 0;
    const double along_x = across ? box.h : box.w;
    const double along_y = across ? box.w : box.h;
    const auto at = [&](double dx, double dy, double dz) {
        return gfx::ScreenPos{anchor.x + (dx - dy) * half_w, anchor.y + (dx + dy) * half_h - dz};
    };
    return {{at(0, 0, up), at(along_x, 0, up), at(along_x, 0, 0), at(along_x, along_y, 0), at(0, along_y, 0),
             at(0, along_y, up)}};
}

}  // namespace engine
