/** @file Where an item is drawn and how far its drawing may reach, from its cell and its box in the world. */
#pragma once

#include <algorithm>
#include <cmath>

#include "tarvelune/engine/renderer.hpp"
#include "projector.hpp"
#include "sortable.hpp"

namespace engine::internal {

/// Whether the item has the flat box of its cell, by the pointer first: a frame's passes ask it
/// of every item.
inline bool flat_cell(const DrawItem& item) { return item.box == nullptr || item.box->flat_cell(); }

/// The item's box: the flat box of its cell when it names none.
inline const WorldBox& box_of(const DrawItem& item) {
    static constexpr WorldBox FLAT{};
    return item.box ? *item.box : FLAT;
}

/// The pixels an item's drawing may reach once scrolled: columns from_x to to_x, rows from_y to
/// to_y, whole numbers (NaN for an anchor that is not a number).
struct ItemReach {
    double from_x, to_x, from_y, to_y;
};

/// The item's anchor, scrolled.
inline ScreenPos item_anchor(const Projector& projection, const DrawItem& item, ScreenPos scroll) {
    if (flat_cell(item)) return projection.on_screen(item.gx, item.gy, scroll);
    if (item.box->on_its_cell()) {
        // From the cell's own anchor, as Projector::to_screen(x, y, box) lifts it.
        const ScreenPos p = projection.on_screen(item.gx, item.gy, scroll);
        return {p.x, p.y - Projector::on_grid(item.box->elevation * projection.level())};
    }
    return Projector::scrolled(projection.to_screen(item.gx, item.gy, *item.box), scroll);
}

/// Where the item's drawing may reach: `reach` about its anchor `pos` (item_anchor()), and for a
/// box other than the flat cell, its box's outline on the screen too, which a hook drawing the
/// box's picture fills.
inline ItemReach item_reach(const Projector& projection, const DrawItem& item, ScreenPos pos, ScreenPos scroll,
                            const Reach& reach) {
    ItemReach r{std::floor(pos.x) - reach.left, std::ceil(pos.x) + reach.right, std::floor(pos.y) - reach.top,
                std::ceil(pos.y) + reach.bottom};
    if (flat_cell(item)) return r;
    double left = 0, top = 0, right = 0, bottom = 0;
    projection.outline(projection.turned(item.gx, item.gy, *item.box), left, top, right, bottom);
    // An anchor that is not a number reaches nothing.
    if (std::isnan(pos.x) || std::isnan(pos.y)) return {pos.x, pos.x, pos.y, pos.y};
    r.from_x = std::min(r.from_x, std::floor(left + scroll.x));
    r.to_x = std::max(r.to_x, std::ceil(right + scroll.x));
    r.from_y = std::min(r.from_y, std::floor(top + scroll.y));
    r.to_y = std::max(r.to_y, std::ceil(bottom + scroll.y));
    return r;
}

/// item_anchor() and item_reach() of an item of a box other than the flat cell, kept out of
/// line: the passes over every item stay as tight as they were for the flat ground.
[[gnu::noinline, gnu::cold]] ItemReach boxed_reach(const Projector& projection, const DrawItem& item, ScreenPos scroll,
                                                   const Reach& reach, ScreenPos& pos);

/// What the depth order knows of the item, with its reach.
inline Sortable sortable(const Projector& projection, const DrawItem& item, const ItemReach& r) {
    const WorldBox& box = box_of(item);
    return {projection.turned(item.gx, item.gy, box), r.from_x, r.from_y, r.to_x, r.to_y, box.on_its_cell()};
}

}  // namespace engine::internal
