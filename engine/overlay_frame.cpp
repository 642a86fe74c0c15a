// The renderer's overlays: the world's frame first, as it would be without them, then the
// world drawn again under the overlays' old, moved and new rectangles, and the overlays over it.
#include <algorithm>
#include <array>
#include <optional>

#include "tarvelune/engine/map_drawing.hpp"
#include "tarvelune/engine/overlay.hpp"
#include "tarvelune/engine/renderer.hpp"
#include "tarvelune/graphics/draw.hpp"
#include "internal/map_painter.hpp"

namespace engine {
namespace {

gfx::Rect moved(gfx::Rect r, const std::array<int, 2>& step) { return {r.x + step[0], r.y + step[1], r.w, r.h}; }

bool meet(gfx::Rect a, gfx::Rect b) { return !gfx::intersection(a, b).empty(); }

// Merges rectangles that meet into their bounding boxes until none do: each pixel then lies in
// one of them at most, and an overlay drawn in each, blended or not, is drawn over it once.
void make_disjoint(std::vector<gfx::Rect>& rects) {
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < rects.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j)
                if (meet(rects[i], rects[j])) {
                    rects[i] = gfx::bounding_union(rects[i], rects[j]);
                    rects.erase(rects.begin() + std::ptrdiff_t(j));
                    merged = true;
                    break;
                }
    }
}

void fill_background(gfx::Surface& surface, gfx::Color background, const TileMap& map) {
    gfx::fill(surface, background);
    if (map.background && map.background->a > 0) gfx::fill(surface, {map.background->r, map.background->g, map.background->b});
}

}  // namespace

void IsoRenderer::add_overlay(Overlay& overlay) {
    if (std::find(_overlays.begin(), _overlays.end(), &overlay) != _overlays.end()) return;
    overlay._shown.clear();
    overlay._changed = true;
    _overlays.push_back(&overlay);
}

void IsoRenderer::remove_overlay(Overlay& overlay) {
    const auto it = std::find(_overlays.begin(), _overlays.end(), &overlay);
    if (it == _overlays.end()) return;
    _gone.insert(_gone.end(), overlay._shown.begin(), overlay._shown.end());
    overlay._shown.clear();
    _overlays.erase(it);
}

std::optional<std::array<int, 2>> IsoRenderer::_step_since(std::optional<ScreenPos> before) const {
    if (_last_work != FrameWork::moved || !before) return std::nullopt;
    const ScreenPos now = camera->drawn_scroll();
    return std::array<int, 2>{int(now.x - before->x), int(now.y - before->y)};
}

template <typename Repaint>
void IsoRenderer::_overlay_pass(gfx::Surface& surface, gfx::Rect caller_clip, std::optional<std::array<int, 2>> step,
                                Repaint&& repaint) {
    const std::uint64_t since = surface.version();
    const gfx::Rect whole = surface.bounds();
    _dirty.clear();
    const bool drawn_whole = _last_work == FrameWork::whole;
    // Where an overlay was, where the move carried its pixels, and where it is now.
    const auto add = [&](gfx::Rect r) {
        if (const gfx::Rect on = gfx::intersection(gfx::intersection(r, whole), caller_clip); !on.empty()) _dirty.push_back(on);
    };
    for (const gfx::Rect r : _gone) {
        add(r);
        if (step) add(moved(r, *step));
    }
    // Where the world drew again what changed in it, it drew over the overlays too.
    const bool world_changed = _last_work == FrameWork::changed;
    for (Overlay* o : _overlays) {
        if (!drawn_whole && !step && !world_changed && !o->_changed) continue;
        for (const gfx::Rect r : o->_shown) {
            add(r);
            if (step) add(moved(r, *step));
        }
        for (const gfx::Rect r : o->_areas) add(r);
    }
    if (drawn_whole)
        for (Overlay* o : _overlays)
            for (const gfx::Rect r : o->_areas) add(r);
    make_disjoint(_dirty);
    // A world drawn whole is right everywhere already; otherwise it is drawn again beneath.
    if (!drawn_whole)
        for (const gfx::Rect r : _dirty) {
            surface.set_clip(r);
            repaint(r);
        }
    for (Overlay* o : _overlays)
        for (const gfx::Rect r : _dirty) {
            if (std::none_of(o->_areas.begin(), o->_areas.end(), [&](gfx::Rect a) { return meet(a, r); })) continue;
            surface.set_clip(r);
            if (o->_draw) o->_draw(surface);
        }
    if (caller_clip == whole)
        surface.clear_clip();
    else
        surface.set_clip(caller_clip);
    for (Overlay* o : _overlays) {
        o->_shown = o->_areas;
        o->_changed = false;
    }
    _gone.clear();
    if (_dirty.empty()) return;
    surface.note_changes(_dirty, since);
    // The picture the next frame finds is the renderer's own, overlays and all.
    for (Shown* shown : {_shown ? &*_shown : nullptr, _map_shown ? &_map_shown->view : nullptr})
        if (shown && shown->version == since) shown->version = surface.version();
}

void IsoRenderer::render_frame(gfx::Surface& surface, gfx::Color background, std::span<const DrawItem> items) {
    if (_overlays.empty() && _gone.empty()) return _world_frame(surface, background, items);
    const gfx::Rect caller_clip = surface.clip();
    const std::optional<ScreenPos> before = _shown ? std::optional(_shown->scroll) : std::nullopt;
    _world_frame(surface, background, items);
    const bool boxes = !_shown || _shown->boxes;
    _overlay_pass(surface, caller_clip, _step_since(before), [&](gfx::Rect r) {
        gfx::fill(surface, background);
        // Boxes order a part of a scene as the whole only where their outlines overlap: with
        // any, every item on the surface is drawn again in the whole picture's order, clipped.
        _draw_visible(surface, items, boxes ? surface.bounds() : r);
    });
}

void IsoRenderer::render_frame(gfx::Surface& surface, gfx::Color background, const TileMap& map,
                               std::span<const LayerItems> items, std::int64_t time_ms) {
    if (_overlays.empty() && _gone.empty()) return _map_world_frame(surface, background, map, items, time_ms);
    const gfx::Rect caller_clip = surface.clip();
    const std::optional<ScreenPos> before = _map_shown ? std::optional(_map_shown->view.scroll) : std::nullopt;
    _map_world_frame(surface, background, map, items, time_ms);
    const bool boxes = internal::ordered_by_boxes(map, items);
    const internal::MapScene scene{&map, iso, camera, time_ms, scaling, items, _zoomed_margin(), true, surface.bounds(),
                                   &ground_sides};
    _overlay_pass(surface, caller_clip, _step_since(before), [&](gfx::Rect r) {
        fill_background(surface, background, map);
        internal::paint_map(surface, scene, boxes ? surface.bounds() : r);
    });
}

}  // namespace engine
