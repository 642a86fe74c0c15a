/** @file The order items are drawn in, from their boxes in the world: what lies behind or below
 * what it overlaps on the screen comes first. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "screen_buckets.hpp"
#include "sortable.hpp"

namespace engine::internal {

/// Which of two items whose drawings may overlap is drawn first.
enum class Precedence {
    first,   ///< the first named
    second,  ///< the second named
    either,  ///< the boxes' outlines only touch on the screen: no order between them shows
};

/// a lies wholly behind b along the turned x or y, or wholly below it, and b lies so behind a
/// along none: a first. Each behind the other along some axis: their boxes' outlines on the
/// screen touch at most, and either order shows them alike. Neither behind the other (boxes
/// that pass into each other): the one whose box's middle is the less deep, then the lower
/// base, then the lower top, then the earlier in the list (`ia` and `ib` are their places).
Precedence precedence(const Sortable& a, std::size_t ia, const Sortable& b, std::size_t ib);

/// Whether precedence() leaves two boxes in either order: each lies behind the other along some
/// axis, so their outlines on the screen touch at most.
bool outlines_touch(const TurnedBox& a, const TurnedBox& b);

/// Orders items for drawing back to front.
///
/// Columns are ordered among themselves by their cell's depth, then their base, their top and
/// their place in the list: for boxes standing on their own cells that is the order of their
/// boxes, at any elevation and height, and for the flat cells of the ground it is the order of
/// depth and list the renderer has always drawn. Every other item (a footprint of several cells,
/// an item between cells) is placed among them by precedence() against each item whose drawing
/// may overlap its own, and where that leaves it free, by the depth of its box's middle, so that
/// any part of a scene (the strips a scroll uncovers, the items under one pixel) comes out in
/// the order the whole scene does wherever their boxes' outlines overlap. Where the boxes make
/// a cycle, which boxes standing apart do not, it is broken by drawing the next column first.
///
/// Reuses its buffers from frame to frame.
class DepthOrder {
public:
    /// Fills `order` with the positions of `items` back to front.
    void sort(std::span<const Sortable> items, std::vector<std::size_t>& order);

private:
    void _sort_columns(std::span<const Sortable> items);
    void _link(std::span<const Sortable> items);
    void _merge(std::span<const Sortable> items, std::vector<std::size_t>& order);

    std::vector<std::size_t> _columns;           // positions of the columns, in their order
    std::vector<std::size_t> _others;            // positions of the other items
    std::vector<std::size_t> _place;             // an item's place in _columns or _others, by position
    std::vector<std::int64_t> _depth;            // a column's turned cell depth, by position
    // For each other item (by its place in _others): the place in _columns it must follow, the
    // others it must follow still to be drawn, and what must follow it.
    std::vector<std::size_t> _after_column;
    std::vector<std::size_t> _waiting_for;
    std::vector<std::vector<std::size_t>> _then_others;
    std::vector<std::vector<std::size_t>> _then_columns;
    std::vector<std::size_t> _blocking;          // a column's others still to be drawn before it, by position
    std::vector<std::vector<std::size_t>> _due;  // others whose last column is at that place
    ScreenBuckets _column_buckets;
    ScreenBuckets _other_buckets;
    std::vector<std::size_t> _ready;             // a heap of the others free to be drawn
    std::vector<char> _placed;
    std::vector<char> _is_due;
};

}  // namespace engine::internal
