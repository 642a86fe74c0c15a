#include "map_painter.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "tarvelune/engine/map_elevation.hpp"
#include "tarvelune/graphics/draw.hpp"
#include "order_cache.hpp"
#include "flips.hpp"
#include "item_drawing.hpp"
#include "item_order.hpp"
#include "item_place.hpp"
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
    double elevation = 0;  // the levels the layer and its groups raise its cells by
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
    in.elevation = outer.elevation + elevation_of(layer.properties);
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

// A tile object's picture about its position, on the screen, `zoom` times the map's pixels:
// its rectangle, aligned as its tileset says, diagonally flipped and turned clockwise about the
// position by its whole quarters, and those quarters. None for a turn of no whole quarters,
// which the editor's rectangle on whole pixels cannot show.
struct ObjectPicture {
    double x0, y0, x1, y1;
    int quarters;
};

std::optional<ObjectPicture> object_picture(const MapObject& object, const Tileset& tileset, double zoom) {
    const double w = object.width * zoom, h = object.height * zoom;
    // Which point of the picture stands on the position; the editor's default on an isometric
    // map is the bottom centre.
    double ax = 0.5, ay = 1.0;
    switch (tileset.object_alignment) {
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
    const double turns = object.rotation / 90.0;
    if (turns != std::floor(turns)) return std::nullopt;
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
    return ObjectPicture{x0, y0, x1, y1, quarters};
}

// A point of the map's plane, in cells, turned with the view as the cells are: cell (x, y)
// covers [x, x + 1) x [y, y + 1), so where it goes to (y, W - 1 - x) the point goes to (y, W - x).
std::pair<double, double> turned_point(const IsoCamera& iso, double u, double v) {
    const double w = iso.map_width(), h = iso.map_height();
    switch (iso.rotation) {
        case 1: return {v, w - u};
        case 2: return {w - u, h - v};
        case 3: return {h - v, u};
        default: return {u, v};
    }
}

// An object's position in cells of the map's plane, turned with the view: (u, v), a cell
// being tile_height pixels of the plane on each axis. A tile object's picture stands on the
// ground as a cell's tile does, on the diamond as wide as the picture whose bottom corner is
// the picture's bottom centre (for a tile of a cell's width, the cell whose bottom corner the
// position is). That diamond turns with the cells under it, and the picture, upright, stands
// on the turned diamond: turning the position itself as a point would put the picture on a
// side corner of its turned ground, half a tile off.
std::pair<double, double> object_place(const TileMap& map, const IsoCamera& iso, const MapObject& object) {
    const double tw = map.tile_width, th = map.tile_height > 0 ? map.tile_height : 1;
    const double u = object.position.x / th, v = object.position.y / th;
    if (iso.rotation == 0 || !(tw > 0)) return {u, v};
    const std::optional<TileRef> ref = map.tile(object.tile.gid);
    const std::optional<ObjectPicture> picture = ref ? object_picture(object, *ref->tileset, 1.0) : std::nullopt;
    if (!picture) return turned_point(iso, u, v);  // not drawn
    // The picture's bottom centre from the position, on the plane, and its diamond's side.
    const double bx = (picture->x0 + picture->x1) / 2 / (tw / 2), by = picture->y1 / (th / 2);
    const double du = (bx + by) / 2, dv = (by - bx) / 2;
    const double side = (picture->x1 - picture->x0) / tw;
    const auto [cu, cv] = turned_point(iso, u + du - side / 2, v + dv - side / 2);
    return {cu + side / 2 - du, cv + side / 2 - dv};
}

// Where an element's drawing may reach, edges included; everywhere by default. Outside the
// painter, since a default argument of the painter's own type could not be made inside it.
struct Bounds {
    double left = -std::numeric_limits<double>::infinity();
    double top = -std::numeric_limits<double>::infinity();
    double right = std::numeric_limits<double>::infinity();
    double bottom = std::numeric_limits<double>::infinity();
};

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
          // A probe orders what the whole view shows, as the frame does, and draws what reaches its pixel.
          _order_area(scene.probe || scene.order_whole ? scene.repeat_area : clip),
          _half_w(scene.iso->drawn_tile_width() / 2.0),
          _half_h(scene.iso->drawn_tile_height() / 2.0),
          _reach(tile_reach(*scene.map) * scene.iso->zoom + 2.0),
          _lift(scene.iso->drawn_level_height()),
          // None overlaps another, so each element may be drawn in them in any order.
          _areas_by_top(scene.areas.begin(), scene.areas.end()) {
        std::sort(_areas_by_top.begin(), _areas_by_top.end(), [](const gfx::Rect& a, const gfx::Rect& b) { return a.y < b.y; });
        for (const gfx::Rect& a : _areas_by_top) _tallest_area = std::max(_tallest_area, a.h);
        // The levels the map's tiles raise their cells by, and how far any cell can stand above
        // or below the flat outline, the layers' own elevation left for each layer to add.
        if (!scene.elevation) return;
        for (const Tileset& tileset : _map.tilesets)
            for (const TileData& tile : tileset.tiles)
                if (const double level = elevation_of(tile.properties); level != 0) {
                    _tile_levels.emplace_back(tileset.first_gid + tile.id, level);
                    _tiles_high = std::max(_tiles_high, level);
                    _tiles_low = std::min(_tiles_low, level);
                }
        std::sort(_tile_levels.begin(), _tile_levels.end());
        if (!_map.heights.bounds().empty()) {
            _tiles_high += _map.heights.highest();
            _tiles_low += _map.heights.lowest();
        }
        _raised_map = !_tile_levels.empty() || _map.heights.highest() != 0 || _map.heights.lowest() != 0;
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
        std::size_t list = 0;  // which of the scene's lists of items
        const Layer* layer = nullptr;
        bool boxed = false;    // one of them has a box other than the flat cell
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
                if (const TileLayer* tiles = layer.tiles()) _tile_layer(*tiles, layer, in, pending);
                if (const ObjectLayer* objects = layer.objects(); objects && !_tiles_only())
                    _object_layer(*objects, layer, in, pending);
                if (const ImageLayer* image = layer.image(); image && !_tiles_only()) _image_layer(*image, layer, in);
            }
            for (Pending& p : pending) _draw_items_before(p, std::numeric_limits<double>::infinity());
        }
    }

    // The items standing in `layer` (over every layer for null), culled to the clip by their
    // reach and put in depth order, stable.
    std::vector<Pending> _pending_items(const Layer* layer) const {
        std::vector<Pending> out;
        const Projector projection(_iso);
        const ScreenPos scroll = _scene.camera->drawn_scroll();
        const Reach reach = _scene.item_reach;
        if (_tiles_only()) return out;
        for (std::size_t list = 0; list < _item_layers.size(); ++list) {
            const auto& [where, items] = _item_layers[list];
            if (where != layer) continue;
            Pending p;
            p.items = items->items;
            p.list = list;
            p.layer = layer;
            for (std::size_t i = 0; i < p.items.size(); ++i) {
                const ScreenPos pos = item_anchor(projection, p.items[i], scroll);
                const auto [from_x, to_x, from_y, to_y] = item_reach(projection, p.items[i], pos, scroll, reach);
                const gfx::Rect& area = _order_area;
                if (to_x < area.x || from_x > double(area.x) + area.w - 1 || to_y < area.y ||
                    from_y > double(area.y) + area.h - 1)
                    continue;
                p.boxed = p.boxed || !flat_cell(p.items[i]);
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
        if (_run.empty()) return;
        if (!_scene.probe && _scene.areas.empty()) return draw_in_order(_surface, *_scene.camera, _iso, p.items, _run);
        for (const auto& [depth_of, i] : _run) _item(p, i);
    }

    // One item, as draw_in_order() draws it, or probed.
    void _item(const Pending& p, std::size_t i) {
        const DrawItem& item = p.items[i];
        const Projector projection(_iso);
        const ScreenPos pos = item_anchor(projection, item, _scene.camera->drawn_scroll());
        const auto r = item_reach(projection, item, pos, _scene.camera->drawn_scroll(), _scene.item_reach);
        if (MapProbe* probe = _scene.probe) {
            if (!(r.from_x <= probe->x && probe->x <= r.to_x && r.from_y <= probe->y && probe->y <= r.to_y)) return;
        }
        _element({MapHit::Kind::item, p.layer, {item.gx, item.gy}, i, p.list},
                 [&] { draw_item(_surface, _iso, item, pos); }, {r.from_x, r.from_y, r.to_x, r.to_y});
    }

    // Draws an element: at once, or, where the scene names areas, in each one its bounds meet,
    // clipped to it (a drawing's own test against the clip then cuts it to that area).
    template <typename Draw>
    void _in_areas(const Bounds& b, Draw&& draw) {
        if (_scene.areas.empty()) return draw();
        const gfx::Rect whole = _clip;
        // Only the areas whose top rows lie from the bounds' top, less the tallest area, to their
        // bottom can meet them.
        const auto from = std::lower_bound(_areas_by_top.begin(), _areas_by_top.end(), b.top - _tallest_area,
                                           [](const gfx::Rect& a, double top) { return a.y < top; });
        for (auto it = from; it != _areas_by_top.end() && !(it->y > b.bottom); ++it) {  // all of them for bounds not a number
            const gfx::Rect& area = *it;
            if (b.right < area.x || b.left > double(area.x) + area.w - 1 || b.bottom < area.y ||
                b.top > double(area.y) + area.h - 1)
                continue;
            _clip = gfx::intersection(area, whole);
            if (_clip.empty()) continue;
            _surface.set_clip(_clip);
            draw();
        }
        _clip = whole;
        _surface.set_clip(whole);
    }

    bool _tiles_only() const { return _scene.probe && _scene.probe->tiles_only; }

    // Draws one element of the map; a probe draws it alone on its pixel, on two colours in turn,
    // and takes it for the one on top when it changes the pixel on either.
    template <typename Draw>
    void _element(const MapHit& what, Draw&& draw, const Bounds& bounds = {}) {
        MapProbe* probe = _scene.probe;
        if (!probe) {
            _in_areas(bounds, draw);
            return;
        }
        for (const gfx::Color before : {gfx::Color{1, 254, 3}, gfx::Color{254, 2, 252}}) {
            gfx::fill(_surface, before);
            draw();
            if (_surface.pixel(probe->x, probe->y) != before) {
                probe->hit = what;
                return;
            }
        }
    }

    // The layer's own scroll: the camera's, its offset zoomed, and its parallax shift.
    ScreenPos _layer_scroll(const Inherited& in) const {
        ScreenPos s{_scene.camera->drawn_scroll().x + in.offset.x * _iso.zoom, _scene.camera->drawn_scroll().y + in.offset.y * _iso.zoom};
        if (_scene.parallax && (in.parallax.x != 1.0 || in.parallax.y != 1.0)) {
            // A layer of factor f lies where it stands when the view is at the map's parallax
            // origin, and moves f times the view's moves from there.
            const PixelRect rect = map_rect(_iso);
            const double origin_x = -(rect.left + _map.parallax_origin.x * _iso.zoom);
            const double origin_y = -(rect.top + _map.parallax_origin.y * _iso.zoom);
            s.x += (origin_x - _scene.camera->drawn_scroll().x) * (1.0 - in.parallax.x);
            s.y += (origin_y - _scene.camera->drawn_scroll().y) * (1.0 - in.parallax.y);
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

    void _tile_layer(const TileLayer& tiles, const Layer& layer, const Inherited& in, std::vector<Pending>& pending) {
        const CellRect bounds = tiles.bounds();
        if (bounds.empty() || !(_half_w > 0 && _half_h > 0)) {
            return;
        }
        const bool boxed = std::any_of(pending.begin(), pending.end(), [](const Pending& p) { return p.boxed; });
        if (_raised_map || (in.elevation != 0 && _scene.elevation) || boxed)
            return _raised_tile_layer(tiles, layer, in, pending);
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
                _element({MapHit::Kind::cell, &layer, {int(cell_at.x), int(cell_at.y)}, 0, 0},
                         [&] { _tile(*tile, cell, anchor_x - _half_w, anchor_y + 2 * _half_h, in); });
            }
        }
    }

    // The level a cell of the layer stands at: the layer's and its groups', the map's height
    // there and its tile's, as cell_elevation() adds them.
    double _level(const TileLayer& tiles, const Inherited& in, int x, int y) const {
        const Cell cell = tiles.cell(x, y);
        if (cell.empty() || !_scene.elevation) return 0;
        double level = in.elevation + _map.heights.at(x, y);
        const auto it = std::lower_bound(_tile_levels.begin(), _tile_levels.end(), cell.gid,
                                         [](const auto& entry, std::uint32_t gid) { return entry.first < gid; });
        if (it != _tile_levels.end() && it->first == cell.gid) level += it->second;
        return level;
    }

    // A layer whose cells stand at levels, or with items of boxes among them: its cells are
    // columns from the flat ground to their levels, each drawn lifted with its sides, and put
    // in one depth order with the layer's items by their boxes.
    void _raised_tile_layer(const TileLayer& tiles, const Layer& layer, const Inherited& in, std::vector<Pending>& pending) {
        const CellRect bounds = tiles.bounds();
        const int map_w = _iso.map_width(), map_h = _iso.map_height();
        const Rotated a = rotated(_iso.rotation, map_w, map_h, bounds.x, bounds.y);
        const Rotated b = rotated(_iso.rotation, map_w, map_h, std::int64_t{bounds.x} + bounds.width - 1,
                                  std::int64_t{bounds.y} + bounds.height - 1);
        const std::int64_t rx0 = std::min(a.x, b.x), rx1 = std::max(a.x, b.x);
        const std::int64_t ry0 = std::min(a.y, b.y), ry1 = std::max(a.y, b.y);
        const ScreenPos scroll = _layer_scroll(in);
        if (!(_half_w > 0 && _half_h > 0)) return;
        // The area ordered before scrolling, widened by a tile's reach and by how far a cell may
        // be raised into it from below or sunk into it from above.
        const gfx::Rect& area = _order_area;
        const double high = std::max(0.0, in.elevation + _tiles_high) * _lift;
        const double low = std::max(0.0, -(in.elevation + _tiles_low)) * _lift;
        const double left = area.x - scroll.x - _reach - _half_w;
        const double right = double(area.x) + area.w - scroll.x + _reach + _half_w;
        const double top = area.y - scroll.y - 2 * _half_h - _reach - low;
        const double bottom = double(area.y) + area.h - scroll.y + _reach + high;
        struct Column {
            GridPos at;
            Cell cell;
            ShownTile tile;
            double level;
            ScreenPos anchor;  // scrolled, not lifted
        };
        std::vector<Column> columns;
        std::vector<Sortable> sortables;
        const double d_lo = std::max(std::ceil(top / _half_h), double(rx0 + ry0));
        const double d_hi = std::min(std::floor(bottom / _half_h), double(rx1 + ry1));
        for (double dd = d_lo; dd <= d_hi; ++dd) {
            const auto d = std::int64_t(dd);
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
                const double level = _level(tiles, in, int(cell_at.x), int(cell_at.y));
                const ScreenPos anchor{double(rx - ry) * _half_w + scroll.x, double(d) * _half_h + scroll.y};
                columns.push_back({{int(cell_at.x), int(cell_at.y)}, cell, *tile, level, anchor});
                // A raised cell is a column from the flat ground to its top; a sunk one its top alone.
                const TurnedBox box{double(rx), double(rx + 1), double(ry), double(ry + 1), std::min(level, 0.0), level};
                const double up = std::max(level, 0.0) * _lift, down = std::max(-level, 0.0) * _lift;
                sortables.push_back({box, anchor.x - _half_w - _reach, anchor.y - up - _reach, anchor.x + _half_w + _reach,
                                     anchor.y + 2 * _half_h + down + _reach, true});
            }
        }
        // The layer's items, whatever their depth: they are ordered among the cells by their boxes.
        const Projector projection(_iso);
        const ScreenPos item_scroll = _scene.camera->drawn_scroll();
        std::vector<std::pair<Pending*, std::size_t>> items;
        for (Pending& p : pending) {
            for (; p.next < p.order.size(); ++p.next) {
                const DrawItem& item = p.items[p.order[p.next].second];
                const ScreenPos pos = item_anchor(projection, item, item_scroll);
                sortables.push_back(sortable(projection, item, item_reach(projection, item, pos, item_scroll, _scene.item_reach)));
                items.emplace_back(&p, p.order[p.next].second);
            }
        }
        std::vector<std::size_t> order;
        // Kept for every layer and every drawing: one thread draws, no order is made inside
        // another, and a water step orders what the frame before it ordered.
        static OrderCache orders;
        const bool kept = orders.sort(sortables, order);
        const GroundSidesHook& sides = _scene.sides && *_scene.sides ? *_scene.sides : _earth_sides;
        for (const std::size_t k : order) {
            if (k >= columns.size()) {
                const auto& [p, i] = items[k - columns.size()];
                _item(*p, i);
                continue;
            }
            const Column& c = columns[k];
            if (_scene.order_whole && !_scene.probe) {
                const Sortable& reach = sortables[k];
                if (reach.right < _clip.x || reach.left > double(_clip.x) + _clip.w - 1 || reach.bottom < _clip.y ||
                    reach.top > double(_clip.y) + _clip.h - 1)
                    continue;
            }
            if (const MapProbe* probe = _scene.probe) {
                const Sortable& reach = sortables[k];
                if (!(reach.left <= probe->x && probe->x <= reach.right && reach.top <= probe->y && probe->y <= reach.bottom))
                    continue;
            }
            const ScreenPos lifted{c.anchor.x, c.anchor.y - c.level * _lift};
            const Sortable& reach = sortables[k];
            _element({MapHit::Kind::cell, &layer, c.at, 0, 0}, [&] {
                if (c.level > 0) {
                    const SideDrops drops =
                        side_drops(_iso, c.at.x, c.at.y, [&](int x, int y) { return _level(tiles, in, x, y); });
                    if (drops.left > 0 || drops.right > 0) sides(_surface, lifted, _iso, {c.at, &layer, c.cell, c.level, drops});
                }
                _tile(c.tile, c.cell, lifted.x - _half_w, lifted.y + 2 * _half_h, in);
            }, {reach.left, reach.top, reach.right, reach.bottom});
        }
        if (!kept) orders.keep(std::move(sortables), std::move(order));
    }

    // An object's position in cells of the map's plane, turned with the view (object_place()).
    std::pair<double, double> _turned(const MapObject& object) const { return object_place(_map, _iso, object); }

    void _tile_object(const MapObject& object, ScreenPos at, const Inherited& in) {
        const std::optional<ShownTile> tile = shown_tile(_map, object.tile.gid, _scene.time_ms);
        if (!tile) return;
        const double zoom = _iso.zoom;
        const std::optional<ObjectPicture> picture = object_picture(object, *tile->tileset, zoom);
        if (!picture) return;
        const auto [x0, y0, x1, y1, quarters] = *picture;
        const std::optional<gfx::Rect> rect = on_pixels(at.x + x0 + tile->tileset->tile_offset.x * zoom,
                                                        at.y + y0 + tile->tileset->tile_offset.y * zoom, x1 - x0, y1 - y0);
        if (!rect || !meets(*rect, _clip)) return;
        const Flips flips = turned({object.tile.flip_horizontal, object.tile.flip_vertical, object.tile.flip_diagonal},
                                   quarters);
        const gfx::ImageLook look{flips.h, flips.v, flips.d, in.tint, in.opacity};
        gfx::draw_image_look(_surface, *tile->image.image, *rect, tile->image.source, look, _scene.scaling);
    }

    void _object_layer(const ObjectLayer& layer, const Layer& owner, const Inherited& in, std::vector<Pending>& pending) {
        const ScreenPos scroll = _layer_scroll(in);
        // Top down: by their positions' y on the map's plane (turned with the view), as the
        // editor sorts them, the listed order among equals. Items stand at their cells' centres:
        // each is drawn before the first object deeper than that.
        _objects.clear();
        for (std::size_t i = 0; i < layer.objects.size(); ++i) {
            const MapObject& object = layer.objects[i];
            if (!object.visible || object.shape != ObjectShape::tile || object.tile.empty()) continue;
            const auto [u, v] = _turned(object);
            const ScreenPos at{(u - v) * _half_w + scroll.x, (u + v) * _half_h + scroll.y};
            _objects.push_back({u + v - 1.0, v, i, at});
        }
        if (layer.order == ObjectOrder::topdown)
            std::stable_sort(_objects.begin(), _objects.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
        for (const Placed& placed : _objects) {
            if (layer.order == ObjectOrder::topdown)
                for (Pending& p : pending) _draw_items_before(p, placed.depth);
            _element({MapHit::Kind::object, &owner, {}, placed.index, 0},
                     [&] { _tile_object(layer.objects[placed.index], placed.at, in); });
        }
    }

    void _image_layer(const ImageLayer& layer, const Layer& owner, const Inherited& in) {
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
                    _element({MapHit::Kind::image, &owner, {}, 0, 0},
                             [&] { gfx::draw_image_look(_surface, *layer.image, *at, std::nullopt, look, _scene.scaling); });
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
    gfx::Rect _order_area;  // what is put in depth order: the clip, or a probe's whole view
    double _half_w;
    double _half_h;
    double _reach;  // how far a tile reaches past its diamond, zoomed, with room for rounding
    double _lift;   // a level, zoomed
    std::vector<std::pair<std::uint32_t, double>> _tile_levels;  // by global id: the levels tiles raise cells by
    double _tiles_high = 0;  // the most and the least a tile and the map's heights raise a cell by
    double _tiles_low = 0;
    bool _raised_map = false;  // whether any cell of the map stands above or below the flat outline
    std::vector<gfx::Rect> _areas_by_top;  // the scene's areas, by their top row
    int _tallest_area = 0;
    GroundSidesHook _earth_sides = draw_earth_sides;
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

void fill_background(gfx::Surface& surface, gfx::Color background, const TileMap& map) {
    gfx::fill(surface, background);
    if (map.background && map.background->a > 0) gfx::fill(surface, {map.background->r, map.background->g, map.background->b});
}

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

std::optional<PixelRect> tile_object_rect(const TileMap& map, const IsoCamera& iso, const MapObject& object) {
    const std::optional<TileRef> ref = map.tile(object.tile.gid);
    if (!ref) return std::nullopt;
    const std::optional<ObjectPicture> picture = object_picture(object, *ref->tileset, iso.zoom);
    if (!picture) return std::nullopt;
    const auto [u, v] = object_place(map, iso, object);
    const double x = (u - v) * iso.drawn_tile_width() / 2.0 + ref->tileset->tile_offset.x * iso.zoom;
    const double y = (u + v) * iso.drawn_tile_height() / 2.0 + ref->tileset->tile_offset.y * iso.zoom;
    return PixelRect{x + picture->x0, y + picture->y0, x + picture->x1, y + picture->y1};
}

namespace {

bool any_elevation(const std::vector<Layer>& layers) {
    for (const Layer& layer : layers) {
        if (elevation_of(layer.properties) != 0) return true;
        if (const GroupLayer* group = layer.group(); group && any_elevation(group->layers)) return true;
    }
    return false;
}

}  // namespace

bool ordered_by_boxes(const TileMap& map, std::span<const LayerItems> items) {
    if (map.heights.highest() != 0 || map.heights.lowest() != 0 || any_elevation(map.layers)) return true;
    for (const Tileset& tileset : map.tilesets)
        for (const TileData& tile : tileset.tiles)
            if (elevation_of(tile.properties) != 0) return true;
    for (const LayerItems& list : items)
        for (const DrawItem& item : list.items)
            if (!flat_cell(item)) return true;
    return false;
}

}  // namespace engine::internal
