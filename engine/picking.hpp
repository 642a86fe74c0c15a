/** @file The cell under a window pixel, and the cells under a part of the window: the projection
 * and the scroll run backwards. */
#pragma once

#include <optional>

#include "tarvelune/engine/camera.hpp"
#include "tarvelune/engine/grid_pos.hpp"
#include "tarvelune/engine/iso_math.hpp"
#include "tarvelune/graphics/rect.hpp"

namespace engine {

/// The cell of the `grid_width` × `grid_height` grid (cells (0, 0) to (grid_width - 1,
/// grid_height - 1)) whose tile the renderer shows at window pixel (x, y), under `iso`'s
/// orientation and zoom and `camera`'s scroll; none where no tile of the grid covers the pixel, or when
/// the grid or the tiles have no size.
///
/// The answer is the renderer's own, pixel for pixel, for a game that fills each cell's
/// tile_diamond() with gfx::fill_polygon (at a zoom other than 1, the tile_diamond() of the
/// projection's drawn size): a pixel is covered when its centre (its whole-number
/// coordinates) lies inside the diamond or on its edge, and where tiles share an edge or a
/// corner the pixel goes to the one drawn last, the deeper. Of two tiles of equal depth
/// (which meet at most on a corner that a deeper tile also covers) the one with the greater x,
/// then y, wins: the later one when the tiles are listed x by x, then y by y. Lines a game draws
/// over its tiles (an outline) are its own business and are not looked at.
std::optional<GridPos> pick_cell(const IsoCamera& iso, const Camera& camera, int grid_width,
                                 int grid_height, int x, int y);

/// The cell of the map itself (iso.map_width() × iso.map_height() cells) under window pixel (x,
/// y), as above.
std::optional<GridPos> pick_cell(const IsoCamera& iso, const Camera& camera, int x, int y);

/// A box of cells: columns x0 to x1 of rows y0 to y1, all four included.
struct CellBox {
    int x0 = 0;  ///< first column
    int y0 = 0;  ///< first row
    int x1 = 0;  ///< last column
    int y1 = 0;  ///< last row

    /// Same box.
    friend constexpr bool operator==(CellBox, CellBox) = default;
};

/// The cells of the map (iso.map_width() × iso.map_height()) to draw for window rectangle
/// `view`, under `iso`'s orientation and zoom and `camera`'s scroll: a box holding every cell
/// whose tile, grown by `margin` pixels on every side (for what a hook draws beyond it), and
/// raised or sunk by any level from iso.lowest to iso.highest, meets a pixel of the view; none
/// when no cell can. The box is whole rows and columns of the map
/// turned as the view shows it, so it holds at most about twice the cells the view shows, and
/// a big map's cells off the view need no look at all.
std::optional<CellBox> cells_in_view(const IsoCamera& iso, const Camera& camera, gfx::Rect view, double margin = 0);

}  // namespace engine
