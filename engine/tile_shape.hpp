/** @file The outline of one grid cell on the screen, as every isometric game draws its ground. */
#pragma once

#include <array>

#include "tarvelune/engine/iso_math.hpp"
#include "tarvelune/graphics/screen_pos.hpp"

namespace engine {

namespace internal {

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
    const double height = iso.drawn_tile_height();
    return internal::diamond(anchor, iso.drawn_tile_width() / 2.0, height / 2.0, height);
}

}  // namespace engine
