/** @file The draw hooks as the renderer asks them, and the test seam that gives a test a list of its own. */
#pragma once

#include <any>
#include <string_view>
#include <vector>

#include "tarvelune/engine/draw_hooks.hpp"

namespace engine::internal {

/// Offers the item to each hook in registration order until one draws it; true when one did.
/// A hook may register another while it is asked: the newcomer is asked from the next hook on.
bool ask_draw_hooks(gfx::Surface& surface, std::string_view kind, gfx::ScreenPos pos, const std::any& data);

/// Puts `hooks` in place of the process-wide list and returns what it held, so that the
/// project's tests and benchmarks can give a case hooks of its own and put the game's back.
/// Not for games, and never while a hook is being asked.
std::vector<DrawHook> exchange_draw_hooks(std::vector<DrawHook> hooks);

}  // namespace engine::internal
