/*
 * Keeps a layer's cells in one array, row after row, covering a rectangle, so a cell's index is (y
 * - top) * width + (x - left). A read outside the rectangle gives an empty value, while a write
 * there either throws or moves the cells into a wider array, depending on the growth flag.
 * Rectangle and array must change together, as every index depends on both. Spans handed out
 * earlier do not survive a widening.
 */
#include "tarvelune/engine/tile_layer.hpp"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <string>
#include <utility>

namespace engine {
namespace {

// Growing layers widen by whole blocks of this many cells a side, aligned on multiples of it.
constexpr std::int64_t BLOCK = 16;

std::int64_t cell_count(CellRect r) {
    return r.empty() ? 0 : std::int64_t{r.width} * std::int64_t{r.height};
}

// The far edge is exclusive, so it may equal INT_MAX + 1: x = INT_MAX passes with width 1 and
// throws with width 2.
void check_size(CellRect bounds) {
    if (bounds.empty()) return;
    if (std::int64_t{bounds.x} + bounds.width > std::int64_t{INT_MAX} + 1 ||
        std::int64_t{bounds.y} + bounds.height > std::int64_t{INT_MAX} + 1)
        throw std::length_error("a tile layer reaches past the cell coordinates an int holds");
    if (cell_count(bounds) > TileLayer::MAX_CELLS)
        throw std::length_error("a tile layer of " + std::to_string(bounds.width) + " x " +
                                std::to_string(bounds.height) + " cells is more than the " +
                                std::to_string(TileLayer::MAX_CELLS) + " cells a layer may hold");
}

// Division truncates towards zero, so negative values are rounded up in size first: -1 gives -(16
// / 16) * 16 = -16 and -17 gives -32, while 17 gives 16.
std::int64_t floor_to_block(std::int64_t v) { return v >= 0 ? v / BLOCK * BLOCK : -((-v + BLOCK - 1) / BLOCK) * BLOCK; }

}  // namespace

TileLayer::TileLayer(CellRect bounds, bool grows) : _grows(grows) {
    // Empty rectangles become all zeros, so layers built from different empty ones compare equal
    // and no negative size is stored.
    if (bounds.empty()) bounds = {};
    check_size(bounds);
    _bounds = bounds;
    _cells.assign(static_cast<std::size_t>(cell_count(bounds)), Cell{});
}

Cell TileLayer::cell(int x, int y) const {
    if (!_bounds.contains(x, y)) return {};
    return _cells[static_cast<std::size_t>(std::int64_t{y - _bounds.y} * _bounds.width + (x - _bounds.x))];
}

void TileLayer::set_cell(int x, int y, Cell value) {
    if (!_bounds.contains(x, y)) {
        if (!_grows)
            throw std::out_of_range("cell (" + std::to_string(x) + ", " + std::to_string(y) +
                                    ") is outside the layer");
        // The block around the cell, cut to the int coordinates.
        const std::int64_t bx = floor_to_block(x);
        const std::int64_t by = floor_to_block(y);
        std::int64_t left = bx, top = by;
        std::int64_t right = std::min(bx + BLOCK, std::int64_t{INT_MAX} + 1);
        std::int64_t bottom = std::min(by + BLOCK, std::int64_t{INT_MAX} + 1);
        // Without this test, an empty layer's zeros would pull the origin into the new rectangle.
        if (!_bounds.empty()) {
            left = std::min<std::int64_t>(left, _bounds.x);
            top = std::min<std::int64_t>(top, _bounds.y);
            right = std::max<std::int64_t>(right, std::int64_t{_bounds.x} + _bounds.width);
            bottom = std::max<std::int64_t>(bottom, std::int64_t{_bounds.y} + _bounds.height);
        }
        if ((right - left) * (bottom - top) > MAX_CELLS)
            throw std::length_error("setting cell (" + std::to_string(x) + ", " + std::to_string(y) +
                                    ") would widen the layer past the " + std::to_string(MAX_CELLS) +
                                    " cells a layer may hold");
        _widen_to({int(left), int(top), int(right - left), int(bottom - top)});
    }
    _cells[static_cast<std::size_t>(std::int64_t{y - _bounds.y} * _bounds.width + (x - _bounds.x))] = value;
}

// `wanted` must contain the old rectangle, or the copy would write outside the new array. Widening
// {0, 0, 16, 16} for cell (-1, 0) gives {-16, 0, 32, 16}, so old row 2 lands at 2 * 32 + 16 = 80.
void TileLayer::_widen_to(CellRect wanted) {
    std::vector<Cell> cells(static_cast<std::size_t>(cell_count(wanted)));
    for (int row = 0; row < _bounds.height; ++row) {
        const auto from = _cells.begin() + std::int64_t{row} * _bounds.width;
        const std::int64_t to = std::int64_t{_bounds.y + row - wanted.y} * wanted.width + (_bounds.x - wanted.x);
        std::copy(from, from + _bounds.width, cells.begin() + to);
    }
    _cells = std::move(cells);
    // Set last, since the loop above reads the old rectangle.
    _bounds = wanted;
}

std::span<const Cell> TileLayer::row(int y) const {
    if (_bounds.empty() || y < _bounds.y || std::int64_t{y} >= std::int64_t{_bounds.y} + _bounds.height) return {};
    return std::span<const Cell>(_cells).subspan(static_cast<std::size_t>(std::int64_t{y - _bounds.y} * _bounds.width),
                                                 static_cast<std::size_t>(_bounds.width));
}

}  // namespace engine
