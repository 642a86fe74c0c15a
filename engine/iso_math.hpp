/** @file Grid-to-screen projection for a 2:1 isometric map, in four quarter-turn orientations. */
#pragma once

#include "tarvelune/engine/grid_pos.hpp"
#include "tarvelune/engine/world_box.hpp"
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

/// The least and greatest zoom a view is made for: a tile a quarter of its size, or four times it.
inline constexpr double MIN_ZOOM = 0.25;
inline constexpr double MAX_ZOOM = 4.0;  ///< see MIN_ZOOM

/// Projects grid cells to anchor points (the top vertex of the cell's diamond) and gives each
/// cell its drawing depth. Holds no screen offset: scrolling is the Camera's job.
/// Cells outside the grid are not rejected; they project by the same formulas.
///
/// The map is `grid_size` cells a side unless `width` and `height` say otherwise. At a `zoom`
/// other than 1 the tiles are drawn `zoom` times their size, and cells land at real-valued
/// positions: a 64 × 32 tile at 0.3 is 19.2 × 9.6 pixels, and the tenth cell along a row is 96
/// pixels on, not 90 or 100. What is drawn there is drawn on whole pixels: polygons by the pixel
/// centres they cover, images at the nearest pixel.
struct IsoCamera {
    int tile_width;      ///< of a tile's diamond at zoom 1, in pixels
    int tile_height;     ///< of a tile's diamond at zoom 1, in pixels
    int grid_size = 12;  ///< cells on a side of a square map, for turning the grid about its centre
    int rotation = 0;  ///< 0 to 3
    int width = 0;     ///< cells along x of a map that is not square; 0 (the default): grid_size
    int height = 0;    ///< cells along y of a map that is not square; 0 (the default): grid_size
    double zoom = 1.0;  ///< how many times its size a tile is drawn; made for MIN_ZOOM to MAX_ZOOM
    /// How far up the screen one level of elevation lifts what stands on it, at zoom 1, in
    /// pixels: half a tile's height (rounded down) unless set, so that a level is as high as a
    /// tile's side is deep.
    int level_height = tile_height / 2;
    /// The highest level anything on the map reaches, raised ground and the tops of the boxes on
    /// it (see WorldBox), for map_rect(), the camera's bounds and culling: 0 (the default) for a
    /// map that nothing rises above.
    double highest = 0;
    /// The lowest level anything on the map stands at: 0 (the default), or below for ground
    /// sunk beneath the flat outline (a harbour's basin).
    double lowest = 0;

    /// Turns the view by `direction` quarter turns; rotation stays in 0..3 (-1 from 0 gives 3).
    void rotate(int direction = 1);

    /// Cells along x of the map: `width` when it is positive, else `grid_size`.
    int map_width() const { return width > 0 ? width : grid_size; }
    /// Cells along y of the map: `height` when it is positive, else `grid_size`.
    int map_height() const { return height > 0 ? height : grid_size; }

    /// A tile's width on the screen at the current zoom: tile_width × zoom, a real number.
    double drawn_tile_width() const { return tile_width * zoom; }
    /// A tile's height on the screen at the current zoom: tile_height × zoom, a real number.
    double drawn_tile_height() const { return tile_height * zoom; }
    /// How far one level lifts what stands on it at the current zoom: level_height × zoom.
    double drawn_level_height() const { return level_height * zoom; }

    /// The cell as seen in the current orientation. On a map W cells along x and H along y, one
    /// quarter turn puts cell (x, y) at (y, W - 1 - x) of a map H wide and W high; two put it at
    /// (W - 1 - x, H - 1 - y), three at (H - 1 - y, x).
    GridPos get_rotated_coords(int x, int y) const;

    /// The cell's anchor point before scrolling: ((rx - ry) * w/2, (rx + ry) * h/2), with w and
    /// h the drawn tile size.
    ScreenPos to_screen(int x, int y) const;

    /// rx + ry: larger is nearer the viewer, lower on the screen, and drawn later.
    double depth(int x, int y) const;

    /// The anchor of an item of cell (x, y) filling `box`, before scrolling: the top vertex of
    /// the box's base as the current orientation shows it, lifted by its elevation
    /// (elevation × drawn_level_height() up the screen). For the default box it is to_screen(x, y).
    ScreenPos to_screen(int x, int y, const WorldBox& box) const;

    /// The inverse of get_rotated_coords: the cell that the current orientation shows at rotated
    /// coordinates (rx, ry).
    GridPos get_unrotated_coords(int rx, int ry) const;

    /// The grid step (dx, dy) that moves a cell one tile in `direction` on the screen in the
    /// current orientation, so that a cursor moved by arrow keys goes where the arrow points
    /// whichever way the view is turned. Straight directions step on both axes, diagonals on one.
    GridPos grid_step(ScreenDirection direction) const;

    /// The centre of the cell's tile before scrolling: half a drawn tile height below its anchor.
    ScreenPos tile_centre(int x, int y) const;
};

/// The smallest rectangle holding every tile of the `grid_width` × `grid_height` cells from
/// (0, 0), in the current orientation and zoom, before scrolling, and what stands above or below
/// them: its top is `highest` levels above the tiles' (and its bottom `lowest` levels below
/// theirs, when `lowest` is below 0). A grid of no cells gives the empty rectangle at (0, 0). It
/// changes with the orientation unless the grid is the map itself and square.
PixelRect map_rect(const IsoCamera& iso, int grid_width, int grid_height);

/// The rectangle of the map itself: map_rect(iso, iso.map_width(), iso.map_height()).
PixelRect map_rect(const IsoCamera& iso);

/// The outline of a grid's tiles on the screen before scrolling: its four corners, which the
/// edges of the outer tiles join. For a map this is the diamond its flat ground covers, whatever
/// rises above it.
struct MapDiamond {
    ScreenPos top;     ///< the corner highest on the screen
    ScreenPos right;   ///< the corner furthest right
    ScreenPos bottom;  ///< the corner lowest on the screen
    ScreenPos left;    ///< the corner furthest left

    /// Same corners.
    friend constexpr bool operator==(const MapDiamond&, const MapDiamond&) = default;
};

/// The outline of the `grid_width` × `grid_height` cells from (0, 0), in the current orientation
/// and zoom, before scrolling; all four corners at (0, 0) for a grid of no cells.
MapDiamond map_diamond(const IsoCamera& iso, int grid_width, int grid_height);

/// The outline of the map itself: map_diamond(iso, iso.map_width(), iso.map_height()).
MapDiamond map_diamond(const IsoCamera& iso);

}  // namespace engine
