/** @file The renderer's chain of draw hooks: registered by the game at start-up, asked for every item. */
#pragma once

#include <any>
#include <functional>
#include <span>
#include <string_view>

#include "tarvelune/graphics/screen_pos.hpp"
#include "tarvelune/graphics/surface.hpp"

namespace engine {

/// Draws the item at its anchor point `pos` (after projection and scrolling) and returns true,
/// or returns false when the item is not its business. A hook that draws and still returns
/// false leaves its pixels, and the next hook is asked.
using DrawHook = std::function<bool(gfx::Surface& surface, std::string_view kind, gfx::ScreenPos pos,
                                    const std::any& data)>;

/// Appends `fn` to the process-wide hooks and returns it unchanged, so that a hook can be
/// registered where it is defined. The same function registered twice is asked twice. A hook
/// registered by a hook while it is being asked joins the list when that hook returns.
DrawHook on_draw(DrawHook fn);

/// The process-wide hooks, in registration order: the renderer asks them in this order, and
/// the first that returns true ends the chain. Filled only through on_draw(), never emptied or
/// reordered. The view is good until the next on_draw().
std::span<const DrawHook> draw_hooks();

}  // namespace engine
