/*
 * Files items by their top-left corner in a uniform grid, using a counting sort into one flat
 * array. fill() sets the grid's origin, bucket side and largest reach, which near() relies on
 * until the next fill(). along() serves both, so filing and lookup round and clamp alike.
 */
#include "screen_buckets.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::internal {

void ScreenBuckets::fill(std::span<const Sortable> items, std::span<const std::size_t> which) {
    _count = 0;
    if (which.empty()) return;
    double left = std::numeric_limits<double>::infinity();
    double top = left;
    double right = -left;
    double bottom = -left;
    _widest = 0;
    _tallest = 0;
    for (const std::size_t i : which) {
        const Sortable& s = items[i];
        left = std::min(left, s.left);
        top = std::min(top, s.top);
        // Only corners are filed, so the grid spans corners, not far edges; near() makes up for
        // that with _widest and _tallest.
        right = std::max(right, s.left);
        bottom = std::max(bottom, s.top);
        _widest = std::max(_widest, s.right - s.left);
        _tallest = std::max(_tallest, s.bottom - s.top);
    }
    // Buckets of 128 pixels, a few reaches of the ground's items; fewer and larger over a huge area.
    constexpr double SIDE = 128;
    constexpr double MOST_A_SIDE = 128;
    const double span = std::max(right - left, bottom - top);
    // A span of 25600 gives buckets of 25600 / 128 = 200 pixels.
    _side = std::max(SIDE, span / MOST_A_SIDE);
    if (!std::isfinite(_side) || !std::isfinite(left) || !std::isfinite(top)) {
        // Reaches beyond any surface: one bucket holds them all.
        _side = std::numeric_limits<double>::infinity();
        left = top = 0;
    }
    _left = left;
    _top = top;
    _columns = 1;
    _rows = 1;
    if (std::isfinite(_side)) {
        _columns = std::size_t(std::min((right - left) / _side, MOST_A_SIDE)) + 1;
        _rows = std::size_t(std::min((bottom - top) / _side, MOST_A_SIDE)) + 1;
    }
    _count = _columns * _rows;
    _start.assign(_count + 1, 0);
    const auto bucket = [&](const Sortable& s) { return along(s.top, _top, _rows) * _columns + along(s.left, _left, _columns); };
    for (const std::size_t i : which) ++_start[bucket(items[i]) + 1];
    // Counts sit one place up, so the running sum turns them into starts: counts 2, 0, 3 give 0,
    // 2, 2, 5.
    for (std::size_t b = 0; b < _count; ++b) _start[b + 1] += _start[b];
    _listed.resize(which.size());
    _next.assign(_start.begin(), _start.end() - 1);
    for (const std::size_t i : which) _listed[_next[bucket(items[i])]++] = i;
}

std::size_t ScreenBuckets::along(double v, double from, std::size_t count) const {
    const double k = std::floor((v - from) / _side);
    if (!(k > 0)) return 0;  // NaN too
    // Capping at 1e18 first keeps the cast within a 64-bit size, even for infinity.
    return std::min(std::size_t(std::min(k, 1e18)), count - 1);
}

}  // namespace engine::internal
