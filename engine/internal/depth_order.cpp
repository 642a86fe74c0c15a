#include "depth_order.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

namespace engine::internal {
namespace {

// Wholly behind along one axis: a's far side at or before b's near side, and a not of no size
// at b's near side (flat boxes side by side on one level are not above one another).
bool behind(double a0, double a1, double b0, double b1) { return a1 <= b0 && a0 < b1; }

bool wholly_behind(const TurnedBox& a, const TurnedBox& b) {
    return behind(a.x0, a.x1, b.x0, b.x1) || behind(a.y0, a.y1, b.y0, b.y1) || behind(a.z0, a.z1, b.z0, b.z1);
}

// Where boxes say nothing: the depth of the box's middle (a column's is its cell's depth plus
// one), its base, its top, its place in the list.
auto tie_key(const Sortable& s, std::size_t position) {
    const TurnedBox& b = s.box;
    return std::tuple{(b.x0 + b.x1) / 2 + (b.y0 + b.y1) / 2, b.z0, b.z1, position};
}

}  // namespace

bool outlines_touch(const TurnedBox& a, const TurnedBox& b) { return wholly_behind(a, b) && wholly_behind(b, a); }

Precedence precedence(const Sortable& a, std::size_t ia, const Sortable& b, std::size_t ib) {
    const bool a_behind = wholly_behind(a.box, b.box);
    const bool b_behind = wholly_behind(b.box, a.box);
    if (a_behind != b_behind) return a_behind ? Precedence::first : Precedence::second;
    // Each behind the other along some axis: the boxes' outlines on the screen only touch.
    if (a_behind) return Precedence::either;
    return tie_key(a, ia) < tie_key(b, ib) ? Precedence::first : Precedence::second;
}

void DepthOrder::sort(std::span<const Sortable> items, std::vector<std::size_t>& order) {
    order.clear();
    _columns.clear();
    _others.clear();
    for (std::size_t i = 0; i < items.size(); ++i) (items[i].column ? _columns : _others).push_back(i);
    _sort_columns(items);
    if (_others.empty()) {
        order.assign(_columns.begin(), _columns.end());
        return;
    }
    _link(items);
    _merge(items, order);
}

void DepthOrder::_sort_columns(std::span<const Sortable> items) {
    // A column's turned cell is whole: its depth is exact.
    _depth.resize(items.size());
    std::int64_t lowest = std::numeric_limits<std::int64_t>::max();
    std::int64_t highest = std::numeric_limits<std::int64_t>::min();
    bool raised = false;
    for (const std::size_t i : _columns) {
        const TurnedBox& b = items[i].box;
        const double d = b.x0 + b.y0;
        _depth[i] = std::isfinite(d) ? std::int64_t(std::clamp(d, -9e18, 9e18)) : 0;
        lowest = std::min(lowest, _depth[i]);
        highest = std::max(highest, _depth[i]);
        raised = raised || b.z0 != 0 || b.z1 != 0;
    }
    // Positions are in list order, so a stable sort by depth keeps the list's order among equals.
    const auto by_depth = [this](std::size_t a, std::size_t b) { return _depth[a] < _depth[b]; };
    std::stable_sort(_columns.begin(), _columns.end(), by_depth);
    if (!raised) return;
    // Within a depth, one cell's stack: lower bases first, then lower tops.
    const auto stacked = [&](std::size_t a, std::size_t b) {
        const TurnedBox& p = items[a].box;
        const TurnedBox& q = items[b].box;
        return std::tuple{_depth[a], p.z0, p.z1} < std::tuple{_depth[b], q.z0, q.z1};
    };
    std::stable_sort(_columns.begin(), _columns.end(), stacked);
}

void DepthOrder::_link(std::span<const Sortable> items) {
    const std::size_t m = _others.size();
    _place.resize(items.size());
    for (std::size_t k = 0; k < _columns.size(); ++k) _place[_columns[k]] = k;
    _after_column.assign(m, 0);
    _waiting_for.assign(m, 0);
    _then_others.resize(m);
    _then_columns.resize(m);
    for (std::size_t k = 0; k < m; ++k) {
        _then_others[k].clear();
        _then_columns[k].clear();
    }
    _blocking.assign(items.size(), 0);
    for (std::size_t k = 0; k < m; ++k) _place[_others[k]] = k;

    _column_buckets.fill(items, _columns);
    _other_buckets.fill(items, _others);
    const ScreenBuckets& columns = _column_buckets;
    const ScreenBuckets& others = _other_buckets;
    for (std::size_t k = 0; k < m; ++k) {
        const std::size_t i = _others[k];
        const Sortable& o = items[i];
        columns.near(o, [&](std::size_t j) {
            if (!overlap(o, items[j])) return;
            switch (precedence(items[j], j, o, i)) {
                case Precedence::first: _after_column[k] = std::max(_after_column[k], _place[j] + 1); break;
                case Precedence::second:
                    _then_columns[k].push_back(j);
                    ++_blocking[j];
                    break;
                case Precedence::either: break;
            }
        });
        others.near(o, [&](std::size_t j) {
            if (j <= i || !overlap(o, items[j])) return;  // each pair once
            const std::size_t l = _place[j];
            switch (precedence(o, i, items[j], j)) {
                case Precedence::first:
                    _then_others[k].push_back(l);
                    ++_waiting_for[l];
                    break;
                case Precedence::second:
                    _then_others[l].push_back(k);
                    ++_waiting_for[k];
                    break;
                case Precedence::either: break;
            }
        });
    }
}

void DepthOrder::_merge(std::span<const Sortable> items, std::vector<std::size_t>& order) {
    const std::size_t m = _others.size();
    const std::size_t n = _columns.size();
    _due.resize(n + 1);
    for (auto& due : _due) due.clear();
    for (std::size_t k = 0; k < m; ++k) _due[_after_column[k]].push_back(k);

    const auto key = [&](std::size_t position) { return tie_key(items[position], position); };
    // The others free to be drawn, least deep on top of the heap.
    const auto later = [&](std::size_t a, std::size_t b) { return key(_others[a]) > key(_others[b]); };
    std::vector<std::size_t>& ready = _ready;
    ready.clear();
    const auto push = [&](std::size_t k) {
        ready.push_back(k);
        std::push_heap(ready.begin(), ready.end(), later);
    };
    const auto pop = [&] {
        std::pop_heap(ready.begin(), ready.end(), later);
        ready.pop_back();
    };
    std::vector<char>& placed = _placed;
    std::vector<char>& due = _is_due;
    placed.assign(m, 0);
    due.assign(m, 0);
    const auto release = [&](std::size_t place) {
        for (const std::size_t k : _due[place]) {
            due[k] = 1;
            if (_waiting_for[k] == 0 && !placed[k]) push(k);
        }
    };
    const auto place_other = [&](std::size_t k) {
        placed[k] = 1;
        order.push_back(_others[k]);
        for (const std::size_t l : _then_others[k])
            if (--_waiting_for[l] == 0 && due[l] && !placed[l]) push(l);
        for (const std::size_t j : _then_columns[k]) --_blocking[j];
    };

    std::size_t next = 0;  // the next column to draw, by its place in _columns
    std::size_t others_placed = 0;
    release(0);
    order.reserve(items.size());
    while (next < n || others_placed < m) {
        while (!ready.empty() && placed[ready.front()]) pop();
        const bool column_free = next < n && _blocking[_columns[next]] == 0;
        if (!ready.empty() && (!column_free || key(_others[ready.front()]) < key(_columns[next]))) {
            const std::size_t k = ready.front();
            pop();
            place_other(k);
            ++others_placed;
        } else if (next < n) {
            // Free, or held up by others that wait for it in turn: a cycle, broken here.
            order.push_back(_columns[next]);
            release(++next);
        } else {
            // Others waiting on one another in a cycle: the least deep goes first.
            std::size_t best = m;
            for (std::size_t k = 0; k < m; ++k)
                if (!placed[k] && (best == m || later(best, k))) best = k;
            place_other(best);
            ++others_placed;
        }
    }
}

}  // namespace engine::internal
