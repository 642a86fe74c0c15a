/*
 * A linear search through the kept lists finds an order to copy out; on a miss the order is
 * computed. sort() stores nothing itself. The caller passes the items and the result to keep(),
 * which replaces slots in rotation.
 */
#include "order_cache.hpp"

#include <algorithm>
#include <cstring>

namespace engine::internal {
namespace {

// Bit for bit: an equal input, whatever it holds (a -0, a NaN), gives the same order.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool same_item(const Sortable& a, const Sortable& b) {
    const TurnedBox& p = a.box;
    const TurnedBox& q = b.box;
    return same_bits(p.x0, q.x0) && same_bits(p.x1, q.x1) && same_bits(p.y0, q.y0) && same_bits(p.y1, q.y1) &&
           same_bits(p.z0, q.z0) && same_bits(p.z1, q.z1) && same_bits(a.left, b.left) && same_bits(a.top, b.top) &&
           same_bits(a.right, b.right) && same_bits(a.bottom, b.bottom) && a.column == b.column;
}

}  // namespace

bool same_items(std::span<const Sortable> a, std::span<const Sortable> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), same_item);
}

bool OrderCache::sort(std::span<const Sortable> items, std::vector<std::size_t>& order) {
    // An empty order marks a slot not yet filled, so empty input is computed rather than matched.
    for (const Kept& kept : _kept)
        if (!kept.order.empty() && same_items(items, kept.items)) {
            order = kept.order;
            return true;
        }
    _depth.sort(items, order);
    ++_made;
    return false;
}

void OrderCache::keep(std::vector<Sortable>&& items, std::vector<std::size_t>&& order) {
    if (order.empty()) return;
    Kept& kept = _kept[_next];
    _next = (_next + 1) % _kept.size();
    // Swapping leaves the caller holding the replaced slot's old vectors, contents included, so
    // their capacity can be reused.
    kept.items.swap(items);
    kept.order.swap(order);
}

}  // namespace engine::internal
