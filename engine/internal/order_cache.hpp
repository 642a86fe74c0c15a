/** @file Depth orders kept from frame to frame: a kept picture that draws again only where its
 * animations changed puts the same cells and items in order as the frame before, and ordering
 * them costs as much as drawing them. */
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "depth_order.hpp"
#include "sortable.hpp"

namespace engine::internal {

/// DepthOrder::sort(), remembered: the order is a function of the items' boxes and reaches
/// alone, so items equal bit for bit to those of an order made before get that order again.
/// Anything that moves them (a scroll, a turn, a zoom, a height, an item that walks or changes
/// its box, a cell that shows no tile) makes them differ and is ordered anew.
class OrderCache {
public:
    /// Fills `order` with the positions of `items` back to front, as DepthOrder::sort() does:
    /// an order kept for the same items, or one made now. Returns whether it was kept.
    bool sort(std::span<const Sortable> items, std::vector<std::size_t>& order);

    /// Keeps items and the order sort() made for them, for the frames to come, in place of the
    /// oldest kept. Takes their buffers rather than copying them: a frame that scrolls orders
    /// new items every time and should pay nothing for keeping them.
    void keep(std::vector<Sortable>&& items, std::vector<std::size_t>&& order);

    /// Orders made for this cache, as opposed to orders found kept.
    std::size_t made() const { return _made; }

private:
    struct Kept {
        std::vector<Sortable> items;
        std::vector<std::size_t> order;
    };
    // A few: a frame may order several layers of raised cells, and a pick orders the view too.
    std::array<Kept, 4> _kept;
    std::size_t _next = 0;  // the one replaced next
    std::size_t _made = 0;
    DepthOrder _depth;
};

/// Whether two lists of items are the same bit for bit.
bool same_items(std::span<const Sortable> a, std::span<const Sortable> b);

}  // namespace engine::internal
