// The pictures the map benches draw their 64 x 64 harbour with: an atlas of four 64 x 32
// diamonds with clear corners, and two round 64 x 64 sprites drawn through a hook.
#pragma once

#include <any>
#include <memory>
#include <string_view>

#include "tarvelune/graphics/image.hpp"
#include "tarvelune/graphics/rect.hpp"
#include "tarvelune/graphics/surface.hpp"

namespace bench_scene {

/// Four diamonds of land, or two of land and two of water (tiles 2 and 3).
enum class Shore { land, land_and_water };
std::shared_ptr<const gfx::Image> ground_atlas(Shore shore = Shore::land);

/// Two 64 x 64 sprites side by side, round, with a half-clear rim.
gfx::Image sprite_atlas();
/// The same, made once.
const gfx::Image& sprites();

/// Draws sprite `data` (0 or 1) standing on its anchor, at the projection's zoom.
void draw_sprite_at(gfx::Surface& surface, gfx::ScreenPos pos, const std::any& data);
/// A draw hook that takes every item as a sprite.
bool draw_sprite_item(gfx::Surface& surface, std::string_view kind, gfx::ScreenPos pos, const std::any& data);

}  // namespace bench_scene
