#include "map_painter.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "flips.hpp"
#include "item_drawing.hpp"
#include "projector.hpp"
#include "turn.hpp"

namespace engine::internal {
namespace {

// What a layer takes from the groups it is in: offsets add, opacities and tints multiply.
struct Inherited {
    ScreenPos offset;
    double opacity = 1.0;
    std::optional<gfx::Rgba> tint;
    ScreenPos parallax{1.0, 1.0};
};

std::uint8_t times(std::uint8_t a, std::uint8_t b) { return std::uint8_t((a * b + 127) / 255); }

Inherited within(const Inherited& outer, const Layer& layer) {
    Inherited in = outer;
    in.offset = {outer.offset.x + layer.offset.x, outer.offset.y + layer.offset.y};
    in.opacity = outer.opacity * layer.opacity;
    if (layer.tint) {
        const gfx::Rgba t = *layer.tint;
        in.tint = outer.tint ? gfx::Rgba{times(outer.tint->r, t.r), times(outer.tint->g, t.g), times(outer.tint->b, t.b),
                                         times(outer.tint->a, t.a)}
                             : t;
    }
    in.parallax = {outer.parallax.x * layer.parallax.x, outer.parallax.y * layer.parallax.y};
    return in;
}

// A rectangle of real edges drawn on whole pixels: each edge to the nearest pixel, as
// gfx::draw_image_scaled() rounds them, so images side by side meet.
std::optional<gfx::Rect> on_pixels(double left, double top, double width, double height) {
    constexpr double HAIR = 1e-6;
    constexpr double LIMIT = 1 << 29;
    const auto edge = [](double v) { return std::floor(v + 0.5 + HAIR); };
    const double x0 = edge(left), y0 = edge(top), x1 = edge(left + width), y1 = edge(top + height);
    if (!(x0 > -LIMIT && y0 > -LIMIT && x1 < LIMIT && y1 < LIMIT) || x1 <= x0 || y1 <= y0) return std::nullopt;
    return gfx::Rect{int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
}

bool meets(const gfx::Rect& a, const gfx::Rect& b) { return !gfx::intersection(a, b).empty(); }

// How far past its cell's diamond any tile of the map can be drawn, in map pixels: the largest
// tile on either side (a diagonal flip swaps them) and the largest tile offset.
double tile_reach(const TileMap& map) {
    double reach = 0;
    for (const Tileset& tileset : map.tilesets) {
        double largest = std::max(tileset.tile_width, tileset.tile_height);
        for (const TileData& tile : tileset.tiles)
            if (tile.image) largest = std::max<double>(largest, std::max(tile.image->width(), tile.image->height()));
        reach = std::max(reach, largest + std::abs(tileset.tile_offset.x) + std::abs(tileset.tile_offset.y));
    }
    return reach;
}

// The tile a cell or a tile object shows now: its tileset, and the picture of its animation's
// frame at the scene's time.
struct ShownTile {
    const Tileset* tileset = nullptr;
    TileImage image;
};

std::optional<ShownTile> shown_tile(const TileMap& map, std::uint32_t gid, std::int64_t time_ms) {
    const std::optional<TileRef> ref = map.tile(gid);
    if (!ref) return std::nullopt;
    std::uint32_t id = ref->id;
    if (const TileData* data = ref->tileset->tile(id); data && !data->animation.empty()) id = data->tile_at(time_ms);
    const std::optional<TileImage> image = ref->tileset->tile_image(id);
    if (!image || image->image == nullptr) return std::nullopt;
    return ShownTile{ref->tileset, *image};
}

gfx::ImageLook look_of(const Cell& cell, const Inherited& in) {
    return {cell.flip_horizontal, cell.flip_vertical, cell.flip_diagonal, in.tint, in.opacity};
}

// One drawing of the map on a part of a surface: the layers walked bottom first with what their
// groups give them, each kind of layer drawn as the editor draws it, the items of each layer
// merged in by depth.
class Painter {
public:
    Painter(gfx::Surface& surface, const MapScene& scene, gfx::Rect clip)
        : _surface(surface),
          _scene(scene),
          _map(*scene.map),
          _iso(*scene.iso),
          _clip(clip),
          _half_w(scene.iso->drawn_tile_width() / 2.0),
          _half_h(scene.iso->drawn_tile_height() / 2.0),
          _reach(tile_reach(*scene.map) * scene.iso->zoom + 2.0) {
        // Each game's items with the layer they stand in: a layer the map does not have, or none
        // named where the map names none, puts them over every layer.
        const Layer* named = items_layer(_map);
        for (const LayerItems& items : scene.items) {
            const Layer* layer = items.layer.empty() ? named : _map.find_layer(items.layer);
            _item_layers.push_back({layer, &items});
        }
    }

    void paint() {
        _layers(_map.layers, {}, true);
        _items_of(nullptr);
    }

private:
    struct Pending {  // a layer's items, culled and in depth order
        std::vector<std::pair<double, std::size_t>> order;
        std::span<const DrawItem> items;
        std::size_t next = 0;
    };

    void _layers(const std::vector<Layer>& layers, const Inherited& outer, bool visible) {
        for (const Layer& layer : layers) {
            const Inherited in = within(outer, layer);
            const bool shown = visible && layer.visible;
            if (const GroupLayer* group = layer.group()) {
                _layers(group->layers, in, shown);
                _items_of(&layer);
                continue;
            }
            std::vector<Pending> pending = _pending_items(&layer);
            if (shown) {
                if (const TileLayer* tiles = layer.tiles()) _tile_layer(*tiles, in, pending);
                if (const ObjectLayer* objects = layer.objects()) _object_layer(*objects, in, pending);
                if (const ImageLayer* image = layer.image()) _image_layer(*image, in);
            }
            for (Pending& p : pending) _draw_items_before(p, std::numeric_limits<double>::infinity());
        }
    }

    // The items standing in `layer` (over every layer for null), culled to the clip by their
    // reach and put in depth order, stable.
    std::vector<Pending> _pending_items(const Layer* layer) const {
        std::vector<Pending> out;
        const Projector projection(_iso);
        const ScreenPos scroll = _scene.camera->scroll;
        const Reach reach = _scene.item_reach;
        for (const auto& [where, items] : _item_layers) {
            if (where != layer) continue;
            Pending p;
            p.items = items->items;
            for (std::size_t i = 0; i < p.items.size(); ++i) {
                const ScreenPos pos = projection.on_screen(p.items[i].gx, p.items[i].gy, scroll);
                const double from_x = std::floor(pos.x) - reach.left, to_x = std::ceil(pos.x) + reach.right;
                const double from_y = std::floor(pos.y) - reach.top, to_y = std::ceil(pos.y) + reach.bottom;
                if (to_x < _clip.x || from_x > double(_clip.x) + _clip.w - 1 || to_y < _clip.y ||
                    from_y > double(_clip.y) + _clip.h - 1)
                    continue;
                p.order.emplace_back(projection.depth(p.items[i].gx, p.items[i].gy), i);
            }
            std::stable_sort(p.order.begin(), p.order.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            out.push_back(std::move(p));
        }
        return out;
    }

    void _items_of(const Layer* layer) {
        std::vector<Pending> pending = _pending_items(layer);
        for (Pending& p : pending) _draw_items_before(p, std::numeric_limits<double>::infinity());
    }

    // Draws the pending items of depth below `depth` (all of them for infinity).
    void _draw_items_before(Pending& p, double depth) {
        _run.clear();
        while (p.next < p.order.size() && p.order[p.next].first < depth) _run.push_back(p.order[p.next++]);
        if (!_run.empty()) draw_in_order(_surface, *_scene.camera, _iso, p.items, _run);
    }

    // The layer's own scroll: the camera's, its offset zoomed, and its parallax shift.
    ScreenPos _layer_scroll(const Inherited& in) const {
        ScreenPos s{_scene.camera->scroll.x + in.offset.x * _iso.zoom, _scene.camera->scroll.y + in.offset.y * _iso.zoom};
        if (_scene.parallax && (in.parallax.x != 1.0 || in.parallax.y != 1.0)) {
            // A layer of factor f lies where it stands when the view is at the map's parallax
            // origin, and moves f times the view's moves from there.
            const PixelRect rect = map_rect(_iso);
            const double origin_x = -(rect.left + _map.parallax_origin.x * _iso.zoom);
            const double origin_y = -(rect.top + _map.parallax_origin.y * _iso.zoom);
            s.x += (origin_x - _scene.camera->scroll.x) * (1.0 - in.parallax.x);
            s.y += (origin_y - _scene.camera->scroll.y) * (1.0 - in.parallax.y);
        }
        return s;
    }

    void _tile(const ShownTile& tile, const Cell& cell, double cell_left, double cell_bottom, const Inherited& in) {
        const double zoom = _iso.zoom;
        const int w = cell.flip_diagonal ? tile.image.source.h : tile.image.source.w;
        const int h = cell.flip_diagonal ? tile.image.source.w : tile.image.source.h;
        const double left = cell_left + tile.tileset->tile_offset.x * zoom;
        const double bottom = cell_bottom + tile.tileset->tile_offset.y * zoom;
        const std::optional<gfx::Rect> at = on_pixels(left, bottom - h * zoom, w * zoom, h * zoom);
        if (!at || !meets(*at, _clip)) return;
        gfx::draw_image_look(_surface, *tile.image.image, *at, tile.image.source, look_of(cell, in), _scene.scaling);
    }

    void _tile_layer(const TileLayer& tiles, const Inherited& in, std::vector<Pending>& pending) {
        const CellRect bounds = tiles.bounds();
        if (bounds.empty() || !(_half_w > 0 && _half_h > 0)) return;
        const int map_w = _iso.map_width(), map_h = _iso.map_height();
        const Rotated a = rotated(_iso.rotation, map_w, map_h, bounds.x, bounds.y);
        const Rotated b = rotated(_iso.rotation, map_w, map_h, std::int64_t{bounds.x} + bounds.width - 1,
                                  std::int64_t{bounds.y} + bounds.height - 1);
        const std::int64_t rx0 = std::min(a.x, b.x), rx1 = std::max(a.x, b.x);
        const std::int64_t ry0 = std::min(a.y, b.y), ry1 = std::max(a.y, b.y);
        const ScreenPos scroll = _layer_scroll(in);
        // The clip before scrolling, widened by how far a tile reaches past its diamond.
        const double left = _clip.x - scroll.x - _reach - _half_w;
        const double right = double(_clip.x) + _clip.w - scroll.x + _reach + _half_w;
        const double top = _clip.y - scroll.y - 2 * _half_h - _reach;
        const double bottom = double(_clip.y) + _clip.h - scroll.y + _reach;
        // A cell's anchor is ((rx - ry) w/2, (rx + ry) h/2): its depth d = rx + ry fixes the row,
        // and rx then the column.
        const double d_lo = std::max(std::ceil(top / _half_h), double(rx0 + ry0));
        const double d_hi = std::min(std::floor(bottom / _half_h), double(rx1 + ry1));
        for (double dd = d_lo; dd <= d_hi; ++dd) {
            const auto d = std::int64_t(dd);
            for (Pending& p : pending) _draw_items_before(p, dd);
            const double c_lo = std::max({std::ceil((left / _half_w + dd) / 2), double(rx0), double(d - ry1)});
            const double c_hi = std::min({std::floor((right / _half_w + dd) / 2), double(rx1), double(d - ry0)});
            for (double cc = c_lo; cc <= c_hi; ++cc) {
                const auto rx = std::int64_t(cc);
                const std::int64_t ry = d - rx;
                const Rotated cell_at = unrotated(_iso.rotation, map_w, map_h, rx, ry);
                const Cell cell = tiles.cell(int(cell_at.x), int(cell_at.y));
                if (cell.empty()) continue;
                const std::optional<ShownTile> tile = shown_tile(_map, cell.gid, _scene.time_ms);
                if (!tile) continue;
                // The picture stands on its cell: its bottom-left corner on the diamond's left
                // corner's column and bottom corner's row.
                const double anchor_x = double(rx - ry) * _half_w + scroll.x;
                const double anchor_y = double(d) * _half_h + scroll.y;
                _tile(*tile, cell, anchor_x - _half_w, anchor_y + 2 * _half_h, in);
            }
        }
    }

    // An object's position in cells of the map's plane, turned with the view: (u, v), a cell
    // being tile_height pixels of the plane on each axis.
    std::pair<double, double> _turned(MapPoint p) const {
        const double th = _map.tile_height > 0 ? _map.tile_height : 1;
        const double u = p.x / th, v = p.y / th;
        const double w = _iso.map_width(), h = _iso.map_height();
        switch (_iso.rotation) {
            case 1: return {v, w - u};
            case 2: return {w - u, h - v};
            case 3: return {h - v, u};
            default: return {u, v};
        }
    }

    void _tile_object(const MapObject& object, ScreenPos at, const Inherited& in) {
        const std::optional<ShownTile> tile = shown_tile(_map, object.tile.gid, _scene.time_ms);
        if (!tile) return;
        const double zoom = _iso.zoom;
        const double w = object.width * zoom, h = object.height * zoom;
        // Which point of the picture stands on the position; the editor's default on an
        // isometric map is the bottom centre.
        double ax = 0.5, ay = 1.0;
        switch (tile->tileset->object_alignment) {
            case ObjectAlignment::top_left: ax = 0; ay = 0; break;
            case ObjectAlignment::top: ax = 0.5; ay = 0; break;
            case ObjectAlignment::top_right: ax = 1; ay = 0; break;
            case ObjectAlignment::left: ax = 0; ay = 0.5; break;
            case ObjectAlignment::center: ax = 0.5; ay = 0.5; break;
            case ObjectAlignment::right: ax = 1; ay = 0.5; break;
            case ObjectAlignment::bottom_left: ax = 0; ay = 1; break;
            case ObjectAlignment::bottom_right: ax = 1; ay = 1; break;
            case ObjectAlignment::unspecified:
            case ObjectAlignment::bottom: break;
        }
        // Turned clockwise about its position by whole quarters only: the picture's rectangle is
        // then turned onto whole pixels, as the editor turns it.
        const double turns = object.rotation / 90.0;
        if (turns != std::floor(turns)) return;
        const int quarters = int(((std::int64_t(turns) % 4) + 4) % 4);
        // A diagonal flip swaps the picture's sides about its bottom-left corner, as in a cell.
        double x0 = -ax * w, y0 = -ay * h, x1 = x0 + w, y1 = y0 + h;
        if (object.tile.flip_diagonal) {
            x1 = x0 + h;
            y0 = y1 - w;
        }
        for (int q = 0; q < quarters; ++q) {
            // (x, y) -> (-y, x): the rectangle's corners.
            const double nx0 = -y1, nx1 = -y0, ny0 = x0, ny1 = x1;
            x0 = nx0; x1 = nx1; y0 = ny0; y1 = ny1;
        }
        const std::optional<gfx::Rect> rect = on_pixels(at.x + x0 + tile->tileset->tile_offset.x * zoom,
                                                        at.y + y0 + tile->tileset->tile_offset.y * zoom, x1 - x0, y1 - y0);
        if (!rect || !meets(*rect, _clip)) return;
        const Flips flips = turned({object.tile.flip_horizontal, object.tile.flip_vertical, object.tile.flip_diagonal},
                                   quarters);
        const gfx::ImageLook look{flips.h, flips.v, flips.d, in.tint, in.opacity};
        gfx::draw_image_look(_surface, *tile->image.image, *rect, tile->image.source, look, _scene.scaling);
    }

    void _object_layer(const ObjectLayer& layer, const Inherited& in, std::vector<Pending>& pending) {
        const ScreenPos scroll = _layer_scroll(in);
        // Top down: by their positions' y on the map's plane (turned with the view), as the
        // editor sorts them, the listed order among equals. Items stand at their cells' centres:
        // each is drawn before the first object deeper than that.
        _objects.clear();
        for (std::size_t i = 0; i < layer.objects.size(); ++i) {
            const MapObject& object = layer.objects[i];
            if (!object.visible || object.shape != ObjectShape::tile || object.tile.empty()) continue;
            const auto [u, v] = _turned(object.position);
            const ScreenPos at{(u - v) * _half_w + scroll.x, (u + v) * _half_h + scroll.y};
            _objects.push_back({u + v - 1.0, v, i, at});
        }
        if (layer.order == ObjectOrder::topdown)
            std::stable_sort(_objects.begin(), _objects.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
        for (const Placed& placed : _objects) {
            if (layer.order == ObjectOrder::topdown)
                for (Pending& p : pending) _draw_items_before(p, placed.depth);
            _tile_object(layer.objects[placed.index], placed.at, in);
        }
    }

    void _image_layer(const ImageLayer& layer, const Inherited& in) {
        if (!layer.image) return;
        const ScreenPos scroll = _layer_scroll(in);
        const PixelRect rect = map_rect(_iso);
        const double zoom = _iso.zoom;
        const double w = layer.image->width() * zoom, h = layer.image->height() * zoom;
        const double left = rect.left + scroll.x, top = rect.top + scroll.y;
        const gfx::ImageLook look{false, false, false, in.tint, in.opacity};
        const gfx::Rect area = _scene.repeat_area;
        // Repeated from its place across the whole area, as far as it reaches.
        double x_from = left, x_to = left, y_from = top, y_to = top;
        if (layer.repeat_x && w > 0) {
            x_from = left - std::ceil((left - area.x) / w) * w;
            x_to = double(area.x) + area.w;
        }
        if (layer.repeat_y && h > 0) {
            y_from = top - std::ceil((top - area.y) / h) * h;
            y_to = double(area.y) + area.h;
        }
        for (double y = y_from; y <= y_to; y += h) {
            for (double x = x_from; x <= x_to; x += w) {
                if (const std::optional<gfx::Rect> at = on_pixels(x, y, w, h); at && meets(*at, _clip))
                    gfx::draw_image_look(_surface, *layer.image, *at, std::nullopt, look, _scene.scaling);
                if (!layer.repeat_x || !(w > 0)) break;
            }
            if (!layer.repeat_y || !(h > 0)) break;
        }
    }

    struct Placed {
        double depth;  // in cells, less one: an item's depth at its cell's centre
        double y;      // on the plane, turned
        std::size_t index;
        ScreenPos at;
    };

    gfx::Surface& _surface;
    const MapScene& _scene;
    const TileMap& _map;
    const IsoCamera& _iso;
    gfx::Rect _clip;
    double _half_w;
    double _half_h;
    double _reach;  // how far a tile reaches past its diamond, zoomed, with room for rounding
    std::vector<std::pair<const Layer*, const LayerItems*>> _item_layers;
    std::vector<std::pair<double, std::size_t>> _run;
    std::vector<Placed> _objects;
};

// The most each side is passed by a layer's offset (groups' added), in the map's pixels.
void widen_by_offsets(const std::vector<Layer>& layers, ScreenPos outer, double& left, double& top, double& right,
                      double& bottom) {
    for (const Layer& layer : layers) {
        const ScreenPos at{outer.x + layer.offset.x, outer.y + layer.offset.y};
        left = std::max(left, -at.x);
        right = std::max(right, at.x);
        top = std::max(top, -at.y);
        bottom = std::max(bottom, at.y);
        if (const GroupLayer* group = layer.group()) widen_by_offsets(group->layers, at, left, top, right, bottom);
    }
}

bool any_parallax(const std::vector<Layer>& layers, ScreenPos outer) {
    for (const Layer& layer : layers) {
        if (!layer.visible) continue;
        const ScreenPos f{outer.x * layer.parallax.x, outer.y * layer.parallax.y};
        if (f.x != 1.0 || f.y != 1.0) return true;
        if (const GroupLayer* group = layer.group(); group && any_parallax(group->layers, f)) return true;
    }
    return false;
}

}  // namespace

void paint_map(gfx::Surface& surface, const MapScene& scene, gfx::Rect clip) {
    clip = gfx::intersection(clip, surface.clip());
    if (clip.empty() || scene.map == nullptr || scene.iso == nullptr || scene.camera == nullptr) return;
    const gfx::Rect before = surface.clip();
    surface.set_clip(clip);
    Painter(surface, scene, clip).paint();
    surface.set_clip(before);
}

PixelRect picture_rect(const TileMap& map, const IsoCamera& iso) {
    const CellRect cells = map.cell_bounds();
    if (cells.empty()) return {};
    const Rotated a = rotated(iso.rotation, iso.map_width(), iso.map_height(), cells.x, cells.y);
    const Rotated b = rotated(iso.rotation, iso.map_width(), iso.map_height(), std::int64_t{cells.x} + cells.width - 1,
                              std::int64_t{cells.y} + cells.height - 1);
    const double half_w = iso.drawn_tile_width() / 2.0, half_h = iso.drawn_tile_height() / 2.0;
    const double rx0 = double(std::min(a.x, b.x)), rx1 = double(std::max(a.x, b.x));
    const double ry0 = double(std::min(a.y, b.y)), ry1 = double(std::max(a.y, b.y));
    double left = 0, top = 0, right = 0, bottom = 0;
    widen_by_offsets(map.layers, {}, left, top, right, bottom);
    const double zoom = iso.zoom;
    return {(rx0 - ry1) * half_w - half_w - std::ceil(left) * zoom, (rx0 + ry0) * half_h - std::ceil(top) * zoom,
            (rx1 - ry0) * half_w + half_w + std::ceil(right) * zoom,
            (rx1 + ry1) * half_h + iso.drawn_tile_height() + std::ceil(bottom) * zoom};
}

bool has_parallax(const TileMap& map) { return any_parallax(map.layers, {1.0, 1.0}); }

}  // namespace engine::internal
