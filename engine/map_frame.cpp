// The renderer's frames of a tile map: drawn whole, moved by a scroll, or not drawn at all, as
// its frames of items are.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "tarvelune/engine/map_drawing.hpp"
#include "tarvelune/engine/renderer.hpp"
#include "tarvelune/graphics/draw.hpp"
#include "internal/map_painter.hpp"

namespace engine {
namespace {

// A scroll the picture can be moved by: whole pixels, small enough to be exact.
bool whole_scroll(ScreenPos scroll) {
    constexpr double LIMIT = 1 << 28;
    const auto whole = [](double v) { return std::abs(v) <= LIMIT && v == std::floor(v); };
    return whole(scroll.x) && whole(scroll.y);
}

using internal::fill_background;

}  // namespace

void IsoRenderer::render_frame(gfx::Surface& surface, gfx::Color background, const TileMap& map,
                               std::span<const DrawItem> items, std::int64_t time_ms) {
    const LayerItems all{{}, items};
    render_frame(surface, background, map, std::span<const LayerItems>(&all, 1), time_ms);
}

void IsoRenderer::_map_world_frame(gfx::Surface& surface, gfx::Color background, const TileMap& map,
                                   std::span<const LayerItems> items, std::int64_t time_ms) {
    const std::uint64_t since = surface.version();
    const gfx::Rect whole = surface.bounds();
    // A frame of items after this one finds nothing of its own to keep.
    _shown.reset();
    if (surface.clip() != whole) {
        // Part of a picture: drawn, not remembered.
        fill_background(surface, background, map);
        const internal::MapScene scene{&map, iso, camera, time_ms, scaling, items, _zoomed_margin(), true, whole, &ground_sides};
        internal::paint_map(surface, scene, surface.clip());
        surface.note_changes(surface.clip(), since);
        _map_shown.reset();
        _marked.clear();
        _last_work = FrameWork::whole;
        return;
    }
    const bool same_view = _map_shown && !_changed && since != 0 && _map_shown->view.version == since &&
                           _map_shown->map == &map && _map_shown->scaling == scaling &&
                           _map_shown->view.width == whole.w && _map_shown->view.height == whole.h &&
                           _map_shown->view.background == background && _map_shown->view.rotation == iso->rotation &&
                           _map_shown->view.tile_width == iso->tile_width &&
                           _map_shown->view.tile_height == iso->tile_height &&
                           _map_shown->view.grid_size == iso->grid_size &&
                           _map_shown->view.map_width == iso->map_width() &&
                           _map_shown->view.map_height == iso->map_height() && _map_shown->view.zoom == iso->zoom &&
                           _map_shown->view.margin == margin && _map_shown->view.hooks == draw_hooks().size();
    if (same_view) {
        // Until an animation shows another frame, its cells show what they showed.
        const bool same_time =
            time_ms >= _map_shown->time_ms && (!_map_shown->until || time_ms < *_map_shown->until);
        const bool same_scroll = _map_shown->view.scroll == camera->drawn_scroll();
        const bool changes = !same_time || !_marked.empty();
        _last_work = FrameWork::nothing;
        if (same_scroll && !changes) return;
        if (!_map_shown->view.overlay) {
            _last_work = same_scroll ? FrameWork::changed : FrameWork::moved;
            if (same_scroll && _redraw_map_changes(surface, background, map, items, time_ms, since)) return;
            // The picture moved, then what changed in it drawn again.
            if (!same_scroll && _move_map(surface, background, map, items, time_ms, since) &&
                (!changes || _redraw_map_changes(surface, background, map, items, time_ms, surface.version())))
                return;
        }
    }
    _last_work = FrameWork::whole;
    _draw_map_whole(surface, background, map, items, time_ms, since);
}

void IsoRenderer::_draw_map_whole(gfx::Surface& surface, gfx::Color background, const TileMap& map,
                                  std::span<const LayerItems> items, std::int64_t time_ms, std::uint64_t since) {
    const gfx::Rect whole = surface.bounds();
    fill_background(surface, background, map);
    const internal::MapScene scene{&map, iso, camera, time_ms, scaling, items, _zoomed_margin(), true, whole, &ground_sides};
    internal::paint_map(surface, scene, whole);
    surface.note_changes(whole, since);
    _map_shown = MapShown{Shown{surface.version(), camera->drawn_scroll(), iso->rotation, iso->tile_width, iso->tile_height,
                                iso->grid_size, iso->map_width(), iso->map_height(), iso->zoom, margin, whole.w,
                                whole.h, background, draw_hooks().size(), Box{0, 0, whole.w, whole.h}},
                          &map, time_ms, next_animation_change(map, time_ms), scaling};
    _changed = false;
    _marked.clear();
    _animated.reset();  // found again, for the map as it is now, once an animation runs on
}

bool IsoRenderer::_move_map(gfx::Surface& surface, gfx::Color background, const TileMap& map,
                            std::span<const LayerItems> items, std::int64_t time_ms, std::uint64_t since) {
    // As for items: a whole drawn scroll before and after moves every anchor by the step, at any
    // zoom, and the images' edges, rounded from them, with it; layers that move by a parallax
    // factor move by another step.
    if (!whole_scroll(_map_shown->view.scroll) || !whole_scroll(camera->drawn_scroll()) || internal::has_parallax(map))
        return false;
    // Raised cells and items of boxes are put in one order by their boxes, which orders a strip's
    // part of the scene as the whole only where their outlines overlap: their strips, and what
    // changed with them, take the whole view's order.
    if (internal::ordered_by_boxes(map, items)) return _move_raised_map(surface, background, map, items, time_ms, since);
    const gfx::Rect whole = surface.bounds();
    const auto dx = static_cast<std::int64_t>(camera->drawn_scroll().x - _map_shown->view.scroll.x);
    const auto dy = static_cast<std::int64_t>(camera->drawn_scroll().y - _map_shown->view.scroll.y);
    if (std::abs(dx) >= whole.w || std::abs(dy) >= whole.h) return false;
    const int step_x = int(dx), step_y = int(dy);
    surface.move_pixels(whole, step_x, step_y);
    const gfx::Rect columns = step_x > 0   ? gfx::Rect{0, 0, step_x, whole.h}
                              : step_x < 0 ? gfx::Rect{whole.w + step_x, 0, -step_x, whole.h}
                                           : gfx::Rect{};
    const gfx::Rect rows = step_y > 0   ? gfx::Rect{0, 0, whole.w, step_y}
                           : step_y < 0 ? gfx::Rect{0, whole.h + step_y, whole.w, -step_y}
                                        : gfx::Rect{};
    const internal::MapScene scene{&map, iso, camera, time_ms, scaling, items, _zoomed_margin(), true, whole, &ground_sides};
    for (const gfx::Rect strip : {columns, rows}) {
        if (strip.empty()) continue;
        surface.set_clip(strip);
        fill_background(surface, background, map);
        internal::paint_map(surface, scene, strip);
    }
    surface.clear_clip();
    surface.note_changes(whole, since);
    _map_shown->view.version = surface.version();
    _map_shown->view.scroll = camera->drawn_scroll();
    return true;
}

}  // namespace engine
