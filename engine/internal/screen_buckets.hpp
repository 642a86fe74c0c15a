/** @file The screen cut into square buckets of items, to find the items whose drawing may meet another's without looking at all of them. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sortable.hpp"

namespace engine::internal {

/// Some items, each listed in the bucket of its reach's top-left corner: the items whose reach
/// meets a rectangle lie in the buckets of that rectangle grown up and left by the largest
/// reach among them. Reuses its buffers from frame to frame.
class ScreenBuckets {
public:
    /// Lists the items of `which` (positions in `items`).
    void fill(std::span<const Sortable> items, std::span<const std::size_t> which);

    /// Calls `visit(j)` for every listed item j whose reach may meet `s`'s (and a few that do not).
    template <typename Visit>
    void near(const Sortable& s, Visit&& visit) const {
        if (_count == 0) return;
        const std::size_t c0 = along(s.left - _widest, _left, _columns);
        const std::size_t r0 = along(s.top - _tallest, _top, _rows);
        const std::size_t c1 = along(s.right, _left, _columns);
        const std::size_t r1 = along(s.bottom, _top, _rows);
        for (std::size_t r = r0; r <= r1; ++r)
            for (std::size_t c = c0; c <= c1; ++c) {
                const std::size_t b = r * _columns + c;
                for (std::uint32_t k = _start[b]; k < _start[b + 1]; ++k) visit(_listed[k]);
            }
    }

private:
    /// The bucket along one axis of a coordinate, held to the buckets there are.
    std::size_t along(double v, double from, std::size_t count) const;

    double _left = 0, _top = 0, _side = 1, _widest = 0, _tallest = 0;
    std::size_t _columns = 0, _rows = 0, _count = 0;
    std::vector<std::uint32_t> _start;  // where each bucket's items begin in _listed
    std::vector<std::size_t> _listed;
    std::vector<std::uint32_t> _next;
};

}  // namespace engine::internal
