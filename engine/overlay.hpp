/** @file What a screen draws over the world's picture (a HUD line, a cursor, a menu, a title),
 * kept apart from it by the renderer. */
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "tarvelune/graphics/rect.hpp"
#include "tarvelune/graphics/surface.hpp"

namespace engine {

class IsoRenderer;

/// A drawing fixed on the window over the world's picture, in the rectangles it says it covers.
/// A screen hands it to its renderer once (IsoRenderer::add_overlay()); from then on every
/// render_frame() keeps it on top: the world is moved and drawn in strips beneath it, and under
/// the overlay's rectangles (where it was, where the move carried it, where it is now) the world
/// is drawn again and the overlay over it, clipped to them. A frame that changes neither the
/// world nor an overlay draws nothing. The overlay is drawn again only when the world under it
/// changed or it says it changed (changed(), set_areas()).
///
///     engine::Overlay hud({{10, 10, 300, 24}}, [&](gfx::Surface& s) { draw_score(s); });
///     renderer.add_overlay(hud);
///     ...
///     score += 1;
///     hud.changed();  // drawn again at the next frame, the world beneath it too
///
/// Its drawing must keep inside its areas and draw the same pixels while nothing changed: it is
/// drawn under a clip, possibly in several pieces, over a world drawn afresh each time. It says
/// nothing through gfx::Surface::note_changes: the renderer notes what it drew. The
/// overlay must outlive its place in the renderer, or be taken out (remove_overlay()) first.
class Overlay {
public:
    /// Draws the overlay over the world; called with the surface's clip set to part of the areas.
    using Draw = std::function<void(gfx::Surface&)>;

    /// An overlay over `areas` of the window, drawn by `draw`.
    Overlay(std::vector<gfx::Rect> areas, Draw draw) : _areas(std::move(areas)), _draw(std::move(draw)) {}
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;

    /// Where it draws now.
    std::span<const gfx::Rect> areas() const { return _areas; }

    /// Moves or resizes it: at the next frame the world is drawn again where it was, and the
    /// overlay where it is.
    void set_areas(std::vector<gfx::Rect> areas) {
        _areas = std::move(areas);
        _changed = true;
    }

    /// Says that it draws something else now (a new score, another selected line): drawn again,
    /// over the world, at the next frame.
    void changed() { _changed = true; }

private:
    friend class IsoRenderer;

    std::vector<gfx::Rect> _areas;
    Draw _draw;
    std::vector<gfx::Rect> _shown;  ///< where the renderer last drew it
    bool _changed = true;
};

}  // namespace engine
