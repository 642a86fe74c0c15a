/** @file A layer of cells, each naming a tile by its global id, with the tile's flips. */
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace engine {

/// What stands in one cell of a tile layer: a tile, named by its global id (see TileMap::tile()),
/// drawn as it is or flipped.
struct Cell {
    std::uint32_t gid = 0;         ///< the tile's global id; 0 for an empty cell
    bool flip_horizontal = false;  ///< the tile mirrored left to right
    bool flip_vertical = false;    ///< the tile mirrored top to bottom
    /// The tile mirrored across its top-left to bottom-right diagonal (x and y swapped), done
    /// before the two other flips; with them it gives the quarter turns.
    bool flip_diagonal = false;

    /// Whether the cell holds no tile.
    constexpr bool empty() const { return gid == 0; }

    /// Same tile, same flips.
    friend constexpr bool operator==(Cell, Cell) = default;
};

/// The cells x..x + width - 1 of rows y..y + height - 1; empty when either size is not positive.
struct CellRect {
    int x = 0;       ///< left column
    int y = 0;       ///< top row
    int width = 0;   ///< columns
    int height = 0;  ///< rows

    /// Whether it holds no cell.
    constexpr bool empty() const { return width <= 0 || height <= 0; }

    /// Whether cell (cx, cy) is in it.
    constexpr bool contains(int cx, int cy) const {
        return !empty() && cx >= x && cy >= y && std::int64_t{cx} < std::int64_t{x} + width &&
               std::int64_t{cy} < std::int64_t{y} + height;
    }

    /// Same rectangle.
    friend constexpr bool operator==(CellRect, CellRect) = default;
};

/// The cells of one tile layer: a rectangle of them, kept row by row. A fixed layer (a layer of
/// a finite map) holds exactly its rectangle; a growing one (a layer of an infinite map, whose
/// cells may be anywhere, negative coordinates included) widens its rectangle to take a cell set
/// outside it. Reading a cell outside the rectangle gives an empty cell.
class TileLayer {
public:
    /// The most cells one layer holds: 32 Mi, 256 MiB of cells. A growing layer never widens past it.
    static constexpr std::int64_t MAX_CELLS = std::int64_t{1} << 25;

    /// A fixed layer of no cells.
    TileLayer() = default;

    /// The cells of `bounds`, all empty. Throws std::length_error when `bounds` holds more than
    /// MAX_CELLS cells, or reaches past the int coordinates.
    explicit TileLayer(CellRect bounds, bool grows = false);

    /// The rectangle of cells held; empty for a growing layer that was never given a cell.
    CellRect bounds() const { return _bounds; }

    /// Whether set_cell() widens the layer to take a cell outside bounds().
    bool grows() const { return _grows; }

    /// The cell at (x, y); an empty cell outside bounds().
    Cell cell(int x, int y) const;

    /// Puts `value` at (x, y). Outside bounds(), a growing layer widens to hold the 16 × 16
    /// block of cells around (x, y) (whole blocks, so that filling a region widens it a few times,
    /// not once a cell), and a fixed one throws std::out_of_range. Throws std::length_error when
    /// the widened layer would hold more than MAX_CELLS cells; the layer is then unchanged.
    void set_cell(int x, int y, Cell value);

    /// The cells of row `y`, from column bounds().x; none for a row outside bounds().
    std::span<const Cell> row(int y) const;

    ///@{
    /// Every cell of bounds(), row by row, top row first.
    std::span<const Cell> cells() const { return _cells; }
    std::span<Cell> cells() { return _cells; }
    ///@}

    /// Same rectangle, same kind, same cells.
    friend bool operator==(const TileLayer&, const TileLayer&) = default;

private:
    void _widen_to(CellRect wanted);

    CellRect _bounds;
    bool _grows = false;
    std::vector<Cell> _cells;
};

}  // namespace engine
