// What a kept frame draws again for the items a game names as changed: the rectangles they
// reach, each with everything that reaches it, in the whole picture's order.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "tarvelune/engine/renderer.hpp"
#include "tarvelune/graphics/draw.hpp"
#include "internal/changed_areas.hpp"
#include "internal/item_drawing.hpp"
#include "internal/item_order.hpp"
#include "internal/item_place.hpp"
#include "internal/projector.hpp"

namespace engine {

void IsoRenderer::mark_changed(const DrawItem& item) {
    MarkedItem marked{item.gx, item.gy, std::nullopt};
    if (item.box) marked.box = *item.box;
    _marked.push_back(marked);
}

void IsoRenderer::_marked_areas(gfx::Rect area, std::vector<gfx::Rect>& out) const {
    const internal::Projector projection(*iso);
    const Reach reach = _zoomed_margin();
    const ScreenPos scroll = camera->drawn_scroll();
    const double x1 = double(area.x) + area.w, y1 = double(area.y) + area.h;
    for (const MarkedItem& marked : _marked) {
        DrawItem item{{}, marked.gx, marked.gy, {}, marked.box ? &*marked.box : nullptr};
        const ScreenPos pos = internal::item_anchor(projection, item, scroll);
        const internal::ItemReach r = internal::item_reach(projection, item, pos, scroll, reach);
        // Cut to the area before the cast: an item far off reaches past int. NaN reaches nothing.
        const double from_x = std::max(r.from_x, double(area.x)), to_x = std::min(r.to_x + 1, x1);
        const double from_y = std::max(r.from_y, double(area.y)), to_y = std::min(r.to_y + 1, y1);
        if (!(from_x < to_x && from_y < to_y)) continue;
        out.push_back({int(from_x), int(from_y), int(to_x - from_x), int(to_y - from_y)});
    }
}

void IsoRenderer::_redraw_marked_items(gfx::Surface& surface, gfx::Color background, std::span<const DrawItem> items,
                                       std::uint64_t since) {
    const gfx::Rect whole = surface.bounds();
    _areas.clear();
    _marked_areas(whole, _areas);
    _marked.clear();
    for (const gfx::Rect& a : _areas) {
        const Box box{a.x, a.y, std::int64_t(a.x) + a.w, std::int64_t(a.y) + a.h};
        _shown->covered = _shown->covered ? Box{std::min(_shown->covered->x0, box.x0), std::min(_shown->covered->y0, box.y0),
                                                std::max(_shown->covered->x1, box.x1), std::max(_shown->covered->y1, box.y1)}
                                          : box;
    }
    internal::gather_areas(_areas);
    _redraw_items(surface, background, items, _areas);
    surface.note_changes(_areas, since);
    _shown->version = surface.version();
}

void IsoRenderer::_redraw_items(gfx::Surface& surface, gfx::Color background, std::span<const DrawItem> items,
                                std::span<const gfx::Rect> areas) {
    // Boxes order a part of a scene as the whole only where their outlines overlap, so with any
    // box each area takes the whole picture's order, cut to what reaches it. Kept here, not in a
    // buffer of the renderer's: a hook may draw a frame of its own.
    std::vector<std::pair<double, std::size_t>> whole_order;
    std::vector<char> reaching;
    bool boxed = false;
    if (_shown->boxes) {
        _select(items, nullptr, surface.bounds(), _on_surface);
        boxed = std::any_of(_on_surface.begin(), _on_surface.end(),
                            [&](std::size_t i) { return !internal::flat_cell(items[i]); });
        if (boxed) internal::order_items(*iso, *camera, _zoomed_margin(), items, &_on_surface, whole_order);
    }
    for (const gfx::Rect area : areas) {
        surface.set_clip(area);
        gfx::fill(surface, background);
        _select(items, boxed ? &_on_surface : nullptr, area, _visible, _shown->boxes);
        _order.clear();
        if (!boxed) {
            internal::order_items(*iso, *camera, _zoomed_margin(), items, &_visible, _order);
        } else {
            reaching.assign(items.size(), 0);
            for (const std::size_t i : _visible) reaching[i] = 1;
            for (const auto& entry : whole_order)
                if (reaching[entry.second]) _order.push_back(entry);
        }
        internal::draw_in_order(surface, *camera, *iso, items, _order);
    }
    surface.clear_clip();
}

}  // namespace engine
