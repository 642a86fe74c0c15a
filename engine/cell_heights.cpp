/*
 * Keeps one ground level per cell in a dense row-by-row grid that grows in blocks of 16 × 16
 * cells. A read outside the held rectangle gives 0 and grows nothing, while a write outside it
 * first builds a larger grid and then stores. Writes also keep the cached highest and lowest
 * levels in step with the cells.
 */
#include "tarvelune/engine/cell_heights.hpp"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <string>

namespace engine {
namespace {

constexpr std::int64_t BLOCK = 16;

// Integer division truncates towards zero, so negative values are rounded away from it by hand: 17
// gives 16, while -1 gives -16 and -17 gives -32.
std::int64_t floor_to_block(std::int64_t v) { return v >= 0 ? v / BLOCK * BLOCK : -((-v + BLOCK - 1) / BLOCK) * BLOCK; }

std::size_t index(CellRect r, int x, int y) {
    return static_cast<std::size_t>(std::int64_t{y - r.y} * r.width + (x - r.x));
}

}  // namespace

double CellHeights::at(int x, int y) const { return _bounds.contains(x, y) ? _levels[index(_bounds, x, y)] : 0.0; }

void CellHeights::set(int x, int y, double levels) {
    if (!_bounds.contains(x, y)) {
        const std::int64_t bx = floor_to_block(x);
        const std::int64_t by = floor_to_block(y);
        std::int64_t left = bx, top = by;
        std::int64_t right = std::min(bx + BLOCK, std::int64_t{INT_MAX} + 1);
        std::int64_t bottom = std::min(by + BLOCK, std::int64_t{INT_MAX} + 1);
        // An empty rectangle must stay out of the union, because its position marks no cell and
        // would stretch the new one for nothing.
        if (!_bounds.empty()) {
            left = std::min<std::int64_t>(left, _bounds.x);
            top = std::min<std::int64_t>(top, _bounds.y);
            right = std::max<std::int64_t>(right, std::int64_t{_bounds.x} + _bounds.width);
            bottom = std::max<std::int64_t>(bottom, std::int64_t{_bounds.y} + _bounds.height);
        }
        if ((right - left) * (bottom - top) > MAX_CELLS)
            throw std::length_error("setting the height of cell (" + std::to_string(x) + ", " + std::to_string(y) +
                                    ") would hold more than the " + std::to_string(MAX_CELLS) + " cells heights may hold");
        const CellRect wanted{int(left), int(top), int(right - left), int(bottom - top)};
        std::vector<double> widened(static_cast<std::size_t>(std::int64_t{wanted.width} * wanted.height), 0.0);
        // The row length may change, so each old row is copied to its new place. If 16 × 16 cells
        // at (0, 0) widen for cell (-1, 3), rows become 32 long from x = -16, and cell (0, 1)
        // moves from index 16 to 48.
        for (int row = 0; row < _bounds.height; ++row) {
            const auto from = _levels.begin() + std::int64_t{row} * _bounds.width;
            std::copy(from, from + _bounds.width, widened.begin() + std::ptrdiff_t(index(wanted, _bounds.x, _bounds.y + row)));
        }
        _levels = std::move(widened);
        _bounds = wanted;
    }
    double& cell = _levels[index(_bounds, x, y)];
    const double before = cell;
    cell = levels;
    // Lowering the highest cell, or raising the lowest, is a look at every cell; the rest is not.
    if (levels > _highest) _highest = levels;
    if (levels < _lowest) _lowest = levels;
    // A full scan is needed only when the cell that held the maximum drops: with levels 3 and 2,
    // lowering the 3 to 1 finds 2. The maximum with 0 keeps the answer at 0 when what remains is
    // sunken ground.
    if (before == _highest && before > 0 && levels < before) _highest = std::max(0.0, *std::max_element(_levels.begin(), _levels.end()));
    if (before == _lowest && before < 0 && levels > before) _lowest = std::min(0.0, *std::min_element(_levels.begin(), _levels.end()));
}

double CellHeights::highest() const { return _highest; }

double CellHeights::lowest() const { return _lowest; }

bool operator==(const CellHeights& a, const CellHeights& b) {
    // Cells either holds and the other does not count as 0 in the other.
    const auto covers = [](const CellHeights& from, const CellHeights& in) {
        const CellRect r = from._bounds;
        for (int row = 0; row < r.height; ++row)
            for (int col = 0; col < r.width; ++col)
                if (from._levels[index(r, r.x + col, r.y + row)] != in.at(r.x + col, r.y + row)) return false;
        return true;
    };
    // Both directions are needed, since one pass looks only at the cells its first argument holds.
    // A grid holding nothing but zeros therefore equals an empty one.
    return covers(a, b) && covers(b, a);
}

}  // namespace engine
