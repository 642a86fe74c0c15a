/** @file How the renderer draws a frame's items through the draw hooks, for the map drawing to
 * draw them among a layer's own cells and objects. */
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

/// Offers the items of `order` (pairs of a depth and an index into `items`) to the draw hooks
/// in that order, each at its scrolled anchor, with drawing_projection() giving `iso`; an item
/// no hook takes gets the grey marker.
void draw_in_order(gfx::Surface& surface, const Camera& camera, const IsoCamera& iso, std::span<const DrawItem> items,
                   const std::vector<std::pair<double, std::size_t>>& order);

}  // namespace engine::internal
