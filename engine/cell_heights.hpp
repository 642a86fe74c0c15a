/** @file The height of a map's ground in each cell, in levels, as a game sets it. */
#pragma once

#include <cstdint>
#include <vector>

#include "tarvelune/engine/tile_layer.hpp"

namespace engine {

/// Levels of ground, one a cell, for the cells a game raises or sinks: 0 in every cell it never
/// set. Widens as cells are set anywhere, negative coordinates too, as a growing tile layer does.
class CellHeights {
public:
    /// The most cells it holds, as a tile layer: 32 Mi.
    static constexpr std::int64_t MAX_CELLS = TileLayer::MAX_CELLS;

    /// The level of cell (x, y); 0 for a cell never set.
    double at(int x, int y) const;

    /// Puts the ground of cell (x, y) at `levels` (below 0 sinks it). Widens to hold the 16 × 16
    /// block around a cell outside bounds(); throws std::length_error when it would then hold
    /// more than MAX_CELLS cells, and is left unchanged.
    void set(int x, int y, double levels);

    /// The cells held: the smallest block-aligned rectangle around every cell set; empty before any.
    CellRect bounds() const { return _bounds; }

    /// The highest level held; 0 when none is above 0.
    double highest() const;
    /// The lowest level held; 0 when none is below 0.
    double lowest() const;

    /// Same cells at the same levels; cells never set count as 0.
    friend bool operator==(const CellHeights& a, const CellHeights& b);

private:
    CellRect _bounds;
    std::vector<double> _levels;  // row by row over _bounds
    double _highest = 0;          // kept as cells are set, so that asking is free: a frame asks
    double _lowest = 0;
};

}  // namespace engine
