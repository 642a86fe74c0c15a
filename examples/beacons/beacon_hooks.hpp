/** @file The look of the Beacons board: its own item kinds, drawn by its own hooks. */
#pragma once

#include <any>
#include <string_view>

#include <tarvelune/graphics/screen_pos.hpp>
#include <tarvelune/graphics/surface.hpp>

namespace beacons {

inline constexpr int TILE_W = 48;
inline constexpr int TILE_H = 24;

/// "stone": a grey diamond, outlined.
bool draw_stone(gfx::Surface& surface, std::string_view kind, gfx::ScreenPos pos,
                const std::any& data);

/// "beacon": an orange flame on a dark post, standing on the anchor.
bool draw_beacon(gfx::Surface& surface, std::string_view kind, gfx::ScreenPos pos,
                 const std::any& data);

/// "cursor": a light blue diamond just inside the cell's edge.
bool draw_cursor(gfx::Surface& surface, std::string_view kind, gfx::ScreenPos pos,
                 const std::any& data);

/// Registers the three hooks with the engine's renderer.
void register_beacon_hooks();

}  // namespace beacons
