// Depth orders kept from frame to frame: the same cells and items get the order made before,
// without ordering them again, and any change to a box or a reach orders them anew, as a fresh
// order would.
#include "engine/internal/order_cache.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/internal/depth_order.hpp"

namespace {

using engine::internal::DepthOrder;
using engine::internal::OrderCache;
using engine::internal::Sortable;

// A 4 x 4 ground of columns, some raised, and a walker between cells (not a column): cells of
// one depth, at different levels, go lowest first, so a change of level reorders them.
std::vector<Sortable> ground() {
    std::vector<Sortable> items;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const double level = (x * 3 + y) % 3;
            const double sx = (x - y) * 32.0, sy = (x + y) * 16.0 - level * 16;
            items.push_back({{double(x), x + 1.0, double(y), y + 1.0, 0, level}, sx - 34, sy - 2, sx + 34, sy + 50, true});
        }
    items.push_back({{1.5, 2.5, 1.5, 2.5, 1, 2.5}, -10, 20, 30, 90, false});
    return items;
}

// Ordered as a drawing orders them: the order kept or made, then kept for the drawings to come.
std::vector<std::size_t> ordered(OrderCache& cache, const std::vector<Sortable>& items) {
    std::vector<std::size_t> order;
    if (!cache.sort(items, order)) {
        std::vector<Sortable> copy = items;
        std::vector<std::size_t> taken = order;
        cache.keep(std::move(copy), std::move(taken));
    }
    return order;
}

std::vector<std::size_t> fresh_order(const std::vector<Sortable>& items) {
    std::vector<std::size_t> order;
    DepthOrder().sort(items, order);
    return order;
}

TEST(OrderCache, TheSameItemsGetTheOrderMadeBeforeWithoutOrderingAgain) {
    OrderCache cache;
    const std::vector<Sortable> items = ground();
    EXPECT_EQ(ordered(cache, items), fresh_order(items));
    for (int step = 0; step < 3; ++step) EXPECT_EQ(ordered(cache, items), fresh_order(items));
    EXPECT_EQ(cache.made(), 1u);
}

// Each change to the items, between two orders, makes the next order a fresh one: kept, the
// order before it would be wrong (the changed level reorders the cells of its depth) or would
// name items that are not there.
TEST(OrderCache, ItemsThatChangeInAnyWayAreOrderedAnew) {
    const std::vector<std::pair<std::string, std::function<void(std::vector<Sortable>&)>>> changes{
        {"a cell raised above its neighbour of the same depth", [](auto& s) { s[1].box.z1 = 3; s[4].box.z1 = 0; }},
        {"the walker's box moved", [](auto& s) { s.back().box.x0 -= 1; s.back().box.x1 -= 1; }},
        {"scrolled", [](auto& s) { for (Sortable& i : s) i.left += 1, i.right += 1; }},
        {"the walker's reach grew", [](auto& s) { s.back().bottom += 40; }},
        {"the walker standing on its cell", [](auto& s) { s.back().column = true; }},
        {"a level of minus nought", [](auto& s) { s[0].box.z0 = -0.0; }},
        {"a cell gone", [](auto& s) { s.erase(s.begin() + 5); }},
        {"a cell come", [](auto& s) { s.push_back(s[3]); }},
        {"two listed the other way", [](auto& s) { std::swap(s[1], s[4]); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        OrderCache cache;
        std::vector<Sortable> items = ground();
        ordered(cache, items);
        change(items);
        EXPECT_EQ(ordered(cache, items), fresh_order(items));
        EXPECT_EQ(cache.made(), 2u);
    }
}

// A frame that orders several layers, or a pick between frames, finds each one's order kept.
TEST(OrderCache, KeepsTheOrdersOfSeveralListsAtOnce) {
    OrderCache cache;
    std::vector<std::vector<Sortable>> lists{ground(), ground(), ground()};
    lists[1][2].box.z1 = 4;
    lists[2].pop_back();
    for (int frame = 0; frame < 3; ++frame)
        for (const auto& items : lists) EXPECT_EQ(ordered(cache, items), fresh_order(items));
    EXPECT_EQ(cache.made(), lists.size());
}

}  // namespace
