/** @file Grid-to-screen projection for a 2:1 isometric map, in four quarter-turn orientations. */
#pragma once

#include "tarvelune/engine/grid_pos.hpp"
#include "tarvelune/graphics/screen_pos.hpp"

namespace engine {

using gfx::ScreenPos;

/// Projects grid cells to anchor points (the top vertex of the cell's diamond) and gives each
/// cell its drawing depth. Holds no screen offset: scrolling is the Camera's job.
/// Cells outside the grid are not rejected; they project by the same formulas.
struct IsoCamera {
    int tile_width;      ///< of a tile's diamond, in pixels
    int tile_height;     ///< of a tile's diamond, in pixels
    int grid_size = 12;  ///< cells on a side, for turning the grid about its centre
    int rotation = 0;  ///< 0 to 3

    /// Turns the view by `direction` quarter turns; rotation stays in 0..3 (-1 from 0 gives 3).
    void rotate(int direction = 1);

    /// The cell as seen in the current orientation.
    GridPos get_rotated_coords(int x, int y) const;

    /// The cell's anchor point before scrolling: ((rx - ry) * w/2, (rx + ry) * h/2).
    ScreenPos to_screen(int x, int y) const;

    /// rx + ry: larger is nearer the viewer, lower on the screen, and drawn later.
    double depth(int x, int y) const;
};

}  // namespace engine
