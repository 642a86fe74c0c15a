/** @file Grid-to-screen projection for a 2:1 isometric map, in four quarter-turn orientations. */
#pragma once

#include "tarvelune/engine/grid_pos.hpp"
#include "tarvelune/graphics/screen_pos.hpp"

namespace engine {

using gfx::ScreenPos;

/// A direction on the screen, as a player reads it: the four straight ones and the four
/// diagonals. Straight up, down, left and right cross a tile's corners (two grid axes at once);
/// the diagonals follow a tile's edges (one grid axis).
enum class ScreenDirection {
    up,          ///< one tile height straight up
    down,        ///< one tile height straight down
    left,        ///< one tile width to the left
    right,       ///< one tile width to the right
    up_left,     ///< across the tile's upper left edge
    up_right,    ///< across the tile's upper right edge
    down_left,   ///< across the tile's lower left edge
    down_right,  ///< across the tile's lower right edge
};

/// A rectangle of the projected map, in pixels before scrolling. Its edges are included: a tile
/// reaching `right` covers pixel centres up to and at `right`.
struct PixelRect {
    double left = 0.0;    ///< least x
    double top = 0.0;     ///< least y
    double right = 0.0;   ///< greatest x
    double bottom = 0.0;  ///< greatest y

    /// Same rectangle.
    friend constexpr bool operator==(const PixelRect&, const PixelRect&) = default;
};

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

    /// The inverse of get_rotated_coords: the cell that the current orientation shows at rotated
    /// coordinates (rx, ry).
    GridPos get_unrotated_coords(int rx, int ry) const;

    /// The grid step (dx, dy) that moves a cell one tile in `direction` on the screen in the
    /// current orientation, so that a cursor moved by arrow keys goes where the arrow points
    /// whichever way the view is turned. Straight directions step on both axes, diagonals on one.
    GridPos grid_step(ScreenDirection direction) const;

    /// The centre of the cell's tile before scrolling: half a tile height below its anchor.
    ScreenPos tile_centre(int x, int y) const;
};

/// The smallest rectangle holding every tile of the `grid_width` × `grid_height` cells from
/// (0, 0), in the current orientation, before scrolling. A grid of no cells gives the empty
/// rectangle at (0, 0). It changes with the orientation unless the grid is square and
/// `grid_size` cells a side.
PixelRect map_rect(const IsoCamera& iso, int grid_width, int grid_height);

}  // namespace engine
