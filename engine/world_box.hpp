/** @file The box an item fills in the world: its footprint, where it stands in its cell, how high it stands and how tall it is. */
#pragma once

namespace engine {

/// The box a draw item fills in the world, in cells along the grid's x and y and in levels
/// upward (a level is IsoCamera::level_height pixels on the screen). The renderer orders items
/// whose drawings may overlap by their boxes: one that lies wholly behind another along x or y,
/// or wholly below it, is drawn first, so nothing is drawn over what stands in front of it, for
/// footprints of any size, beside raised ground, in every rotation. The item's anchor, where its
/// hook draws it, is the top vertex of its box's base as the view shows it, lifted by its
/// elevation.
///
/// The default is the flat box of its cell, as a tile of the ground: items with it are ordered
/// by their cell's depth alone and drawn at their cell's anchor, as they always were. A house of
/// 2 × 2 cells three levels high is `{.w = 2, .h = 2, .height = 3}`; a character halfway between
/// two cells, on ground one level up, `{.w = 0.5, .h = 0.5, .x = 0.25, .y = 0.75, .elevation = 1,
/// .height = 1.5}`.
struct WorldBox {
    double w = 1;          ///< how far it reaches along x from where it stands, in cells: the footprint is w × h
    double h = 1;          ///< how far it reaches along y, in cells
    double x = 0;          ///< where it stands along x, in cells from its cell's corner (a character between cells)
    double y = 0;          ///< where it stands along y, in cells from its cell's corner
    double elevation = 0;  ///< the level its base stands on: 0 the flat ground, 2 on ground raised two levels
    double height = 0;     ///< how many levels it rises above its base: 0 flat (a tile, a shadow); no less than 0

    /// Whether it is the flat box of its cell, the default.
    constexpr bool flat_cell() const { return w == 1 && h == 1 && x == 0 && y == 0 && elevation == 0 && height == 0; }

    /// Whether its footprint is its own cell, whatever its elevation and height: such boxes are
    /// the columns of a grid, which the cells' depth orders among themselves.
    constexpr bool on_its_cell() const { return w == 1 && h == 1 && x == 0 && y == 0; }

    /// Same box.
    friend constexpr bool operator==(const WorldBox&, const WorldBox&) = default;
};

}  // namespace engine
