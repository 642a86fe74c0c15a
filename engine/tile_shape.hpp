/** @file The outline of one grid cell on the screen, as every isometric game draws its ground. */
#pragma once

#include <array>

#include "tarvelune/graphics/screen_pos.hpp"

namespace engine {

/// The cell's diamond hanging from its anchor point (the top vertex, as the renderer hands it
/// to the hooks): top, right, bottom, left, for tiles `tile_width` × `tile_height`.
inline std::array<gfx::ScreenPos, 4> tile_diamond(gfx::ScreenPos anchor, int tile_width,
                                                  int tile_height) {
    const double half_w = tile_width / 2.0;
    const double half_h = tile_height / 2.0;
    return {{
        {anchor.x, anchor.y},
        {anchor.x + half_w, anchor.y + half_h},
        {anchor.x, anchor.y + tile_height},
        {anchor.x - half_w, anchor.y + half_h},
    }};
}

}  // namespace engine
