/** @file A cell of the grid. Shared by the isometric engine and the game model, and depends on neither. */
#pragma once

namespace engine {

/// A cell: (x, y), from 0 to the grid's size - 1 on each axis inside the grid.
struct GridPos {
    int x = 0;  ///< column
    int y = 0;  ///< row

    /// Same cell.
    friend constexpr bool operator==(GridPos, GridPos) = default;
};

}  // namespace engine
