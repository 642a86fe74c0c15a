/** @file The depth-sorted renderer and its chain of draw hooks. */
#pragma once

#include <any>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvelune/engine/camera.hpp"
#include "tarvelune/engine/iso_math.hpp"
#include "tarvelune/graphics/surface.hpp"

namespace engine {

/// Something to draw at a grid cell. The renderer only orders and places items; what `kind`
/// looks like, and what `data` means, is up to the draw hooks.
struct DrawItem {
    std::string kind;  ///< what it is; the hooks decide by it whether the item is theirs
    int gx = 0;        ///< grid x of its cell
    int gy = 0;        ///< grid y of its cell
    std::any data;     ///< anything the hooks need to draw it
};

/// Draws the item at its anchor point `pos` (after projection and scrolling) and returns true,
/// or returns false when the item is not its business. A hook that draws and still returns
/// false leaves its pixels, and the next hook is asked.
using DrawHook = std::function<bool(gfx::Surface& surface, std::string_view kind, ScreenPos pos,
                                    const std::any& data)>;

/// The process-wide hooks, asked in registration order; the first that returns true ends the
/// chain. Filled only through on_draw, never emptied or reordered.
extern std::vector<DrawHook> _draw_hooks;

/// Appends `fn` to the hooks and returns it unchanged. The same function registered twice is
/// asked twice.
DrawHook on_draw(DrawHook fn);

/// An object that draws itself. Nothing calls it yet; the base versions report that they are
/// not implemented.
class Renderable {
public:
    virtual ~Renderable() = default;
    /// Its drawing depth under `iso`'s orientation; larger is drawn later.
    virtual double get_depth(const IsoCamera& iso) const;
    /// Draws it at its anchor point `pos`, with optional named extras.
    virtual void draw(gfx::Surface& surface, ScreenPos pos,
                      const std::vector<std::pair<std::string, std::any>>& extras = {});
};

/// Draws draw items back to front through the hooks. Refers to a camera and a projection owned
/// by whoever made it.
class IsoRenderer {
public:
    /// Draws through `camera`'s scroll and `iso`'s projection, both kept by the caller.
    IsoRenderer(Camera& camera, IsoCamera& iso) : camera(&camera), iso(&iso) {}

    Camera* camera;  ///< the scroll applied to every anchor; not owned
    IsoCamera* iso;  ///< the projection and depth order; not owned

    /// Orders the items by depth under the current rotation (stable: equal depths keep list
    /// order), then offers each to the hooks at its scrolled anchor point. An item no hook
    /// takes gets a grey marker. The caller's items are left as they were; off-surface items are
    /// drawn and clipped.
    void render(gfx::Surface& surface, std::span<const DrawItem> items);

private:
    std::vector<std::pair<double, std::size_t>> _order;  // reused from frame to frame
};

}  // namespace engine
