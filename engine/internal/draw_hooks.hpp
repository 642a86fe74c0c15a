/** @file The draw hooks as the renderer asks them, and the test seam that gives a test a list of its own. */
#pragma once

#include <any>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "tarvelune/engine/draw_hooks.hpp"

namespace engine::internal {

/// The process's draw hooks and how they are asked; its one instance is in draw_hooks.cpp (see
/// draw_hook_registry()). Asking is inline, so that the renderer's loop over a frame's items
/// keeps it in line: a call into another file per item cost a tenth of the engine's share of a
/// frame.
class DrawHookRegistry {
public:
    /// See engine::on_draw().
    void add(DrawHook fn);

    /// See engine::draw_hooks().
    std::span<const DrawHook> hooks() const { return _draw_hooks; }

    /// Offers the item to each hook in registration order until one draws it; true when one
    /// did. A hook may register another while it is asked: the newcomer is asked from the next
    /// hook on.
    bool ask(gfx::Surface& surface, std::string_view kind, gfx::ScreenPos pos, const std::any& data) {
        // By index, so a hook appended meanwhile is asked too and nothing is invalidated.
        for (std::size_t k = 0; k < _draw_hooks.size(); ++k) {
            const DrawHook& hook = _draw_hooks[k];
            if (!hook) continue;
            const Asking asking(*this);
            if (hook(surface, kind, pos, data)) return true;
        }
        return false;
    }

    /// Puts `hooks` in place of the list and returns what it held.
    std::vector<DrawHook> exchange(std::vector<DrawHook> hooks);

private:
    // While a hook is being asked, hooks registered wait in _pending: appending to _draw_hooks
    // then could move the very function that is running.
    class Asking {
    public:
        explicit Asking(DrawHookRegistry& registry) : _registry(registry) { ++_registry._asking; }
        ~Asking() {
            if (--_registry._asking == 0 && !_registry._pending.empty()) _registry._take_pending();
        }
        Asking(const Asking&) = delete;
        Asking& operator=(const Asking&) = delete;

    private:
        DrawHookRegistry& _registry;
    };
    void _take_pending();

    std::vector<DrawHook> _draw_hooks;
    std::vector<DrawHook> _pending;
    int _asking = 0;
};

/// The process's one registry, for the renderer. The reference stays good for the process's life.
DrawHookRegistry& draw_hook_registry();

/// Puts `hooks` in place of the process-wide list and returns what it held, so that the
/// project's tests and benchmarks can give a case hooks of its own and put the game's back.
/// Not for games, and never while a hook is being asked.
std::vector<DrawHook> exchange_draw_hooks(std::vector<DrawHook> hooks);

}  // namespace engine::internal
