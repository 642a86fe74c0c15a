/** @file What is drawn on top at a window pixel: the item, and its cell, found by drawing there again the items that can reach it. */
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>

#include "tarvelune/engine/grid_pos.hpp"
#include "tarvelune/engine/renderer.hpp"

namespace engine {

/// An item drawn on top at a pixel.
struct Picked {
    std::size_t item = 0;  ///< its place in the items given
    GridPos cell;          ///< its cell, (gx, gy)

    /// Same item, same cell.
    friend constexpr bool operator==(const Picked&, const Picked&) = default;
};

/// The item drawn on top at window pixel (x, y) when `renderer` draws `items` on a surface the
/// size of its camera's view, as render_frame() does: of the items whose drawing changes that
/// pixel at all, the one drawn last. None where no item draws, and outside the view.
///
/// The answer is what the pixels show, in every rotation and at every zoom, because it is found
/// by the drawing itself: the items whose reach (the renderer's margin, and a box's outline) holds
/// the pixel are drawn again, in the order the frame draws them, by the same hooks and the same
/// drawing code, on a probe of that one pixel. So a tall sprite is picked by the pixels it does
/// not leave transparent, raised ground by its top and its sides, an item standing on a tile
/// rather than the tile, a building rather than what it hides. The hooks are asked as for a frame
/// (drawing_projection() and drawing_item() set) and must draw the same for the same item; they
/// draw a few times over for a pick, never on the game's surface. A game picks where the pointer
/// is now (gfx::pointer_position()) to hover over a view that moves under a still pointer.
std::optional<Picked> pick_item(const IsoRenderer& renderer, std::span<const DrawItem> items, int x, int y);

/// The same among the items `accepted` takes, as if the others were not drawn: the tile of the
/// ground under the pointer, say, whatever stands on it or hides it
/// (`[](const engine::DrawItem& i) { return i.kind == "tile"; }`). The cell of the ground a
/// player points at on raised terrain is the cell of the top or side drawn there.
std::optional<Picked> pick_item(const IsoRenderer& renderer, std::span<const DrawItem> items, int x, int y,
                                const std::function<bool(const DrawItem&)>& accepted);

}  // namespace engine
