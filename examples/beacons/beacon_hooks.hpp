/** @file The look of the Beacons board: its own item kinds, drawn by its own hooks. */
#pragma once

#include <tarvelune/graphics/color.hpp>
#include <tarvelune/graphics/image.hpp>

namespace beacons {

/// The tiles' size, which the atlas's anchors are made for.
inline constexpr int TILE_W = 64;
inline constexpr int TILE_H = 32;

/// The stone of the cells where x + y is even, and of the others: a faint checker, so that the
/// eye can count cells across a large board.
inline constexpr gfx::Color STONE_LIGHT{124, 124, 134};
inline constexpr gfx::Color STONE_DARK{108, 108, 120};

/// Registers the board's hooks with the engine's renderer:
/// - "stone": its cell's diamond, filled and outlined; data: bool, true for STONE_DARK;
/// - "cursor": a light blue diamond just inside the cell's edge, on the stone;
/// - "beacon": the atlas's LIT or UNLIT picture on the cell; data: bool, true when lit.
/// The hooks draw from `atlas`, which must outlive every drawing.
void register_beacon_hooks(const gfx::Image& atlas);

}  // namespace beacons
