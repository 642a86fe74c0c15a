// A scroll of a tile map whose cells stand at levels, or whose items stand in boxes: the picture
// is moved, and the strips it uncovers are drawn in one pass in the whole view's order, together
// with whatever changed in the same frame (marked items, animation steps).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tarvelune/engine/map_drawing.hpp"
#include "tarvelune/engine/map_elevation.hpp"
#include "tarvelune/engine/renderer.hpp"
#include "internal/animated_tiles.hpp"
#include "internal/changed_areas.hpp"
#include "internal/map_painter.hpp"

namespace engine {
namespace {

bool any_layer_elevation(const std::vector<Layer>& layers) {
    for (const Layer& layer : layers) {
        if (elevation_of(layer.properties) != 0) return true;
        if (const GroupLayer* group = layer.group(); group && any_layer_elevation(group->layers)) return true;
    }
    return false;
}

// Whether any cell of the map stands above or below the flat outline: the map's heights, a
// tile's or a layer's elevation.
bool raised_cells(const TileMap& map) {
    if (map.heights.highest() != 0 || map.heights.lowest() != 0 || any_layer_elevation(map.layers)) return true;
    for (const Tileset& tileset : map.tilesets)
        for (const TileData& tile : tileset.tiles)
            if (elevation_of(tile.properties) != 0) return true;
    return false;
}

bool on_whole_pixels(double v) { return v == std::floor(v); }

}  // namespace

bool IsoRenderer::_move_raised_map(gfx::Surface& surface, gfx::Color background, const TileMap& map,
                                   std::span<const LayerItems> items, std::int64_t time_ms, std::uint64_t since) {
    // The drawn scroll is whole before and after (see _move_map()), so every anchor, the cells'
    // lifted by their levels and the boxes' among them, moves by exactly the step. The sides of
    // raised cells are polygons from their corners: where a tile's half or a level is not a
    // whole number of pixels, an edge can pass through pixel centres, and which of them it takes
    // then turns on rounding that a step changes. Such a view is drawn whole.
    if ((!on_whole_pixels(iso->drawn_tile_width() / 2.0) || !on_whole_pixels(iso->drawn_tile_height() / 2.0) ||
         !on_whole_pixels(iso->drawn_level_height())) &&
        raised_cells(map))
        return false;
    const gfx::Rect whole = surface.bounds();
    const ScreenPos scroll = camera->drawn_scroll();
    const auto dx = static_cast<std::int64_t>(scroll.x - _map_shown->view.scroll.x);
    const auto dy = static_cast<std::int64_t>(scroll.y - _map_shown->view.scroll.y);
    if (std::abs(dx) >= whole.w || std::abs(dy) >= whole.h) return false;
    const Reach reach = _zoomed_margin();
    const int step_x = int(dx), step_y = int(dy);
    surface.move_pixels(whole, step_x, step_y);

    // The uncovered rows across the surface, and the uncovered columns beside them; then what
    // changed, on the moved picture: the marked items where they were and where they are, the
    // cells and tile objects whose animation shows another frame.
    _areas.clear();
    const gfx::Rect rows = step_y > 0   ? gfx::Rect{0, 0, whole.w, step_y}
                           : step_y < 0 ? gfx::Rect{0, whole.h + step_y, whole.w, -step_y}
                                        : gfx::Rect{};
    const int rows_top = step_y > 0 ? step_y : 0;
    const int columns_h = whole.h - std::abs(step_y);
    const gfx::Rect columns = step_x > 0   ? gfx::Rect{0, rows_top, step_x, columns_h}
                              : step_x < 0 ? gfx::Rect{whole.w + step_x, rows_top, -step_x, columns_h}
                                           : gfx::Rect{};
    for (const gfx::Rect strip : {rows, columns})
        if (!strip.empty()) _areas.push_back(strip);
    _marked_areas(whole, _areas);
    _marked.clear();
    if (time_ms != _map_shown->time_ms) {
        if (!_animated) _animated = internal::find_animated_tiles(map);
        internal::changed_tile_areas(*_animated, map, *iso, *camera, _map_shown->time_ms, time_ms, whole, _areas);
    }
    internal::gather_areas(_areas);

    for (const gfx::Rect& area : _areas) {
        surface.set_clip(area);
        internal::fill_background(surface, background, map);
    }
    surface.clear_clip();
    // Raised cells and boxes order a part of the scene as the whole view does only where their
    // outlines overlap: every area is drawn in the whole view's order, made once for them all.
    internal::MapScene scene{&map, iso, camera, time_ms, scaling, items, reach, true, whole, &ground_sides};
    scene.order_whole = true;
    scene.areas = _areas;
    gfx::Rect all;
    for (const gfx::Rect& a : _areas) all = gfx::bounding_union(all, a);
    internal::paint_map(surface, scene, all);
    surface.clear_clip();

    surface.note_changes(whole, since);
    _map_shown->view.version = surface.version();
    _map_shown->view.scroll = scroll;
    _map_shown->time_ms = time_ms;
    _map_shown->until = next_animation_change(map, time_ms);
    return true;
}

}  // namespace engine
