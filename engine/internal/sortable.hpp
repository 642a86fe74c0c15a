/** @file What the depth order knows of one item: its box in the world and where its drawing may reach on the screen. */
#pragma once

#include "projector.hpp"

namespace engine::internal {

/// What the depth order knows of one item.
struct Sortable {
    TurnedBox box;      ///< its box in the world, turned as the view shows it
    double left = 0;    ///< where its drawing may reach on the screen: the least x
    double top = 0;     ///< the least y
    double right = 0;   ///< the greatest x
    double bottom = 0;  ///< the greatest y
    /// Its box's footprint is its own cell (WorldBox::on_its_cell()): the columns of a grid, in
    /// front of one another by their cells' depth alone.
    bool column = true;
};

/// Whether the two may have drawn on a pixel both.
inline bool overlap(const Sortable& a, const Sortable& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

}  // namespace engine::internal
