#include "engine/renderer.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <utility>

#include "graphics/draw.hpp"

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

// A coordinate cut toward zero. Converting a double beyond int's range is undefined, so far-off
// values are held well inside it (still far off the surface, with room for a radius); NaN has
// no pixel at all.
std::optional<int> pixel(double v) {
    if (std::isnan(v)) return std::nullopt;
    constexpr double limit = 1 << 30;
    return static_cast<int>(std::clamp(v, -limit, limit));
}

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
    const auto x = pixel(pos.x);
    const auto y = pixel(pos.y);
    if (x && y) gfx::fill_circle(surface, MARKER_COLOR, *x, *y, MARKER_RADIUS);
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
    // as it was and the buffer's capacity is kept, so a warm frame allocates nothing. Ties on
    // depth fall to the index, which makes std::sort stable here; std::stable_sort would
    // allocate a scratch buffer every frame.
    _order.clear();
    _order.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        _order.emplace_back(iso->depth(items[i].gx, items[i].gy), i);
    std::sort(_order.begin(), _order.end());

    for (const auto& [depth, index] : _order) {
        const DrawItem& item = items[index];
        const ScreenPos pos = camera->apply(iso->to_screen(item.gx, item.gy));
        if (!ask_hooks(surface, item, pos)) draw_marker(surface, pos);
    }
}

}  // namespace engine
