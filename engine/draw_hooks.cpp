/*
 * Keeps one process-wide list of draw hooks, which on_draw() extends and draw_hooks() exposes as a
 * view.
 */
#include "tarvelune/engine/draw_hooks.hpp"

#include <iterator>
#include <utility>
#include <vector>

#include "internal/draw_hooks.hpp"

namespace engine {
namespace internal {

void DrawHookRegistry::add(DrawHook fn) {
    // Growing the vector could move a hook while it is still running, so additions made meanwhile
    // wait in _pending until _take_pending() appends them in the order they came.
    if (_asking > 0)
        _pending.push_back(std::move(fn));
    else
        _draw_hooks.push_back(std::move(fn));
}

std::vector<DrawHook> DrawHookRegistry::exchange(std::vector<DrawHook> hooks) {
    return std::exchange(_draw_hooks, std::move(hooks));
}

void DrawHookRegistry::_take_pending() {
    std::move(_pending.begin(), _pending.end(), std::back_inserter(_draw_hooks));
    _pending.clear();
}

namespace {

DrawHookRegistry _registry;

}  // namespace

DrawHookRegistry& draw_hook_registry() { return _registry; }

std::vector<DrawHook> exchange_draw_hooks(std::vector<DrawHook> hooks) {
    return draw_hook_registry().exchange(std::move(hooks));
}

}  // namespace internal

DrawHook on_draw(DrawHook fn) {
    // add() receives its own copy, so fn can still be returned.
    internal::draw_hook_registry().add(fn);
    return fn;
}

std::span<const DrawHook> draw_hooks() { return internal::draw_hook_registry().hooks(); }

}  // namespace engine
