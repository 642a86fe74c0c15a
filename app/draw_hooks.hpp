/** @file The farm's look: the draw hooks for tiles, plants and the player. */
#pragma once

#include <any>
#include <string_view>

#include "tarvelune/engine/renderer.hpp"

namespace app {

/// "tile": a diamond hanging from the anchor, filled with (eco, 100, 50), eco being the item's
/// int data held to 50..255 (red 50 when the data is not an int), then outlined in (20, 20, 20).
bool draw_tile(gfx::Surface& surface, std::string_view kind, gfx::ScreenPos pos,
               const std::any& data);

/// "plante": a green stem of 10 × 20 standing on the anchor. The data is not looked at.
bool draw_plante(gfx::Surface& surface, std::string_view kind, gfx::ScreenPos pos,
                 const std::any& data);

/// "player": a red disc of radius 10 centred on the anchor. The data is not looked at.
bool draw_player(gfx::Surface& surface, std::string_view kind, gfx::ScreenPos pos,
                 const std::any& data);

/// Registers draw_tile, draw_plante and draw_player through engine::on_draw, in that order.
void register_draw_hooks();

}  // namespace app
