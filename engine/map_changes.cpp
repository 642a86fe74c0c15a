// What a kept frame of a tile map draws again: the areas of the items a game names as changed,
// and of the cells and tile objects whose animation shows another frame.
#include <cstdint>

#include "tarvelune/engine/map_drawing.hpp"
#include "tarvelune/engine/renderer.hpp"
#include "internal/animated_tiles.hpp"
#include "internal/changed_areas.hpp"
#include "internal/map_painter.hpp"

namespace engine {

bool IsoRenderer::_redraw_map_changes(gfx::Surface& surface, gfx::Color background, const TileMap& map,
                                      std::span<const LayerItems> items, std::int64_t time_ms, std::uint64_t since) {
    // A layer that moves by a parallax factor stands elsewhere than its cells' places say.
    if (internal::has_parallax(map)) return false;
    const gfx::Rect whole = surface.bounds();
    _areas.clear();
    _marked_areas(whole, _areas);
    _marked.clear();
    if (time_ms != _map_shown->time_ms) {
        if (!_animated) _animated = internal::find_animated_tiles(map);
        internal::changed_tile_areas(*_animated, map, *iso, *camera, _map_shown->time_ms, time_ms, whole, _areas);
    }
    internal::gather_areas(_areas);
    internal::MapScene scene{&map, iso, camera, time_ms, scaling, items, _zoomed_margin(), true, whole, &ground_sides};
    for (const gfx::Rect& area : _areas) {
        surface.set_clip(area);
        internal::fill_background(surface, background, map);
    }
    surface.clear_clip();
    // Raised cells and boxes are ordered as the whole view orders them, and such an order costs
    // as much as a drawing: one pass in it draws every area. Flat ground orders a part as the
    // whole, each area by itself.
    scene.order_whole = internal::ordered_by_boxes(map, items);
    if (scene.order_whole) {
        gfx::Rect all;
        for (const gfx::Rect& a : _areas) all = gfx::bounding_union(all, a);
        scene.areas = _areas;
        internal::paint_map(surface, scene, all);
    } else {
        for (const gfx::Rect& area : _areas) internal::paint_map(surface, scene, area);
    }
    surface.clear_clip();
    surface.note_changes(_areas, since);
    _map_shown->view.version = surface.version();
    _map_shown->time_ms = time_ms;
    _map_shown->until = next_animation_change(map, time_ms);
    return true;
}

}  // namespace engine
