#include "tarvelune/engine/draw_hooks.hpp"

#include <iterator>
#include <utility>
#include <vector>

#include "internal/draw_hooks.hpp"

namespace engine {
namespace {

std::vector<DrawHook> _draw_hooks;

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

}  // namespace

DrawHook on_draw(DrawHook fn) {
    if (_asking > 0)
        _pending.push_back(fn);
    else
        _draw_hooks.push_back(fn);
    return fn;
}

std::span<const DrawHook> draw_hooks() { return _draw_hooks; }

bool internal::ask_draw_hooks(gfx::Surface& surface, std::string_view kind, gfx::ScreenPos pos,
                              const std::any& data) {
    // By index, so a hook appended meanwhile is asked too and nothing is invalidated.
    for (std::size_t k = 0; k < _draw_hooks.size(); ++k) {
        const DrawHook& hook = _draw_hooks[k];
        if (!hook) continue;
        Asking asking;
        if (hook(surface, kind, pos, data)) return true;
    }
    return false;
}

std::vector<DrawHook> internal::exchange_draw_hooks(std::vector<DrawHook> hooks) {
    return std::exchange(_draw_hooks, std::move(hooks));
}

}  // namespace engine
