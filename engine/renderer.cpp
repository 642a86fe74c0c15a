#include "tarvelune/engine/renderer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

#include "tarvelune/graphics/draw.hpp"

namespace engine {

std::vector<DrawHook> _draw_hooks;

namespace {

constexpr gfx::Color MARKER_COLOR{200, 200, 200};
constexpr int MARKER_RADIUS = 5;

// Hooks registered while a hook is being asked wait here: appending to _draw_hooks then could
// move the very function that is running.
int _asking = 0;
std::vector<DrawHook> _pending;

class Asking {
public:
    Asking() { ++_asking; }
    ~Asking() {
        if (--_asking == 0 && !_pending.empty()) {
            std::move(_pending.begin(), _pending.end(), std::back_inserter(_draw_hooks));
            _pending.clear();
        }
    }
    Asking(const Asking&) = delete;
    Asking& operator=(const Asking&) = delete;
};

bool ask_hooks(gfx::Surface& surface, const DrawItem& item, ScreenPos pos) {
    // By index, so a hook appended meanwhile is asked too and nothing is invalidated.
    for (std::size_t k = 0; k < _draw_hooks.size(); ++k) {
        const DrawHook& hook = _draw_hooks[k];
        if (!hook) continue;
        Asking asking;
        if (hook(surface, item.kind, pos, item.data)) return true;
    }
    return false;
}

void draw_marker(gfx::Surface& surface, ScreenPos pos) {
    const auto x = gfx::whole_pixel(pos.x);
    const auto y = gfx::whole_pixel(pos.y);
    if (x && y) gfx::fill_circle(surface, MARKER_COLOR, *x, *y, MARKER_RADIUS);
}

// Fills `order` with the items' (depth, index) pairs, smallest depth first and list order among
// equals. A cell's depth is a whole number and a map's items span only a few of them, so a
// counting sort does it in linear time, stable by construction, with its counts on the stack;
// items scattered far off the map fall back to sorting the pairs. Ties on depth then fall to the
// index, which makes std::sort stable here; std::stable_sort would allocate every frame.
void order_by_depth(const IsoCamera& iso, std::span<const DrawItem> items,
                    std::vector<std::pair<double, std::size_t>>& order) {
    using Entry = std::pair<double, std::size_t>;
    const std::size_t n = items.size();
    order.clear();
    if (n == 0) return;
    // The front half takes the pairs in list order, the back half the sorted result.
    order.resize(2 * n);
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -lowest;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = iso.depth(items[i].gx, items[i].gy);
        order[i] = {d, i};
        lowest = std::min(lowest, d);
        highest = std::max(highest, d);
    }

    constexpr std::size_t BUCKETS = 512;
    if (highest - lowest < BUCKETS) {
        std::array<std::size_t, BUCKETS + 1> start{};
        const auto bucket = [lowest](const Entry& e) { return static_cast<std::size_t>(e.first - lowest); };
        for (std::size_t i = 0; i < n; ++i) ++start[bucket(order[i]) + 1];
        for (std::size_t b = 1; b <= BUCKETS; ++b) start[b] += start[b - 1];
        for (std::size_t i = 0; i < n; ++i) order[n + start[bucket(order[i])]++] = order[i];
        std::copy(order.begin() + static_cast<std::ptrdiff_t>(n), order.end(), order.begin());
        order.resize(n);
    } else {
        order.resize(n);
        std::sort(order.begin(), order.end());
    }
}

}  // namespace

DrawHook on_draw(DrawHook fn) {
    if (_asking > 0)
        _pending.push_back(fn);
    else
        _draw_hooks.push_back(fn);
    return fn;
}

double Renderable::get_depth(const IsoCamera& /*iso*/) const {
    throw std::logic_error("not implemented");
}

void Renderable::draw(gfx::Surface& /*surface*/, ScreenPos /*pos*/,
                      const std::vector<std::pair<std::string, std::any>>& /*extras*/) {
    throw std::logic_error("not implemented");
}

void IsoRenderer::render(gfx::Surface& surface, std::span<const DrawItem> items) {
    // The items are ordered through (depth, index) pairs, never moved: the caller's list stays
    // as it was and the buffer's capacity is kept, so a warm frame allocates nothing.
    order_by_depth(*iso, items, _order);

    // Depth order visits the list out of its order; with many items most visits miss the
    // cache, so the item a few steps ahead is fetched early.
    constexpr std::size_t AHEAD = 16;
    for (std::size_t k = 0; k < _order.size(); ++k) {
        if (k + AHEAD < _order.size()) {
            const DrawItem* next = &items[_order[k + AHEAD].second];
            __builtin_prefetch(next);
            __builtin_prefetch(reinterpret_cast<const char*>(next + 1) - 1);  // it may straddle two lines
        }
        const DrawItem& item = items[_order[k].second];
        const ScreenPos pos = camera->apply(iso->to_screen(item.gx, item.gy));
        if (!ask_hooks(surface, item, pos)) draw_marker(surface, pos);
    }
}

}  // namespace engine
