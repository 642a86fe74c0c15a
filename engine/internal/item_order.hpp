/** @file The renderer's order of a frame's items and its drawing of one, for what draws or picks
 * items beside the renderer's own frames. */
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "tarvelune/engine/camera.hpp"
#include "tarvelune/engine/iso_math.hpp"
#include "tarvelune/engine/renderer.hpp"
#include "tarvelune/graphics/surface.hpp"

namespace engine::internal {

/// Fills `order` with (key, index) pairs of the items listed in `subset` (ascending indices), or
/// of every item when there is none, back to front: by depth, and list order among equals, when
/// every item has the flat box of its cell; by their boxes (DepthOrder) when any has another, with
/// `reach` (the zoomed margin) for how far each one's drawing may reach.
void order_items(const IsoCamera& iso, const Camera& camera, const Reach& reach, std::span<const DrawItem> items,
                 const std::vector<std::size_t>* subset, std::vector<std::pair<double, std::size_t>>& order);

/// Draws one item at its anchor `pos` as a frame does: the hooks asked with drawing_projection()
/// and drawing_item() saying what they draw, the grey marker when none takes it.
void draw_item(gfx::Surface& surface, const IsoCamera& iso, const DrawItem& item, ScreenPos pos);

/// The margin a renderer takes at `zoom`: as it is up to 1, that many times over above.
Reach zoomed(const Reach& margin, double zoom);

}  // namespace engine::internal
