/*
 * Finds what is on top at a pixel by painting the map again over that one pixel and keeping what
 * the painter reports. The public functions differ in the items they pass and in whether tiles
 * alone count. All go through probe(), which builds a scene from the renderer's settings, has
 * paint_map() record a hit, and turns that into a MapPicked.
 */
#include "tarvelune/engine/map_picking.hpp"

#include <algorithm>

#include "tarvelune/graphics/surface.hpp"
#include "internal/item_order.hpp"
#include "internal/map_painter.hpp"

namespace engine {
namespace {

// The probe: a surface that holds the pixel, of 32 bits so that a faint blend still shows.
gfx::Surface& probe_surface(int x, int y) {
    // One surface is kept between calls and grows in each direction as needed: after a pick at
    // (100, 5) it is 101 × 6, and one at (3, 40) then makes it 101 × 41.
    static gfx::Surface surface = gfx::Surface::create(1, 1);
    if (surface.width() <= x || surface.height() <= y)
        surface = gfx::Surface::create(std::max(surface.width(), x + 1), std::max(surface.height(), y + 1));
    return surface;
}

std::optional<MapPicked> probe(const IsoRenderer& renderer, const TileMap& map, std::span<const LayerItems> items,
                               int x, int y, std::int64_t time_ms, bool tiles_only) {
    const Camera& camera = *renderer.camera;
    // Tested before the surface is asked for, so a pick outside the view neither passes a negative
    // position nor grows the surface.
    if (x < 0 || y < 0 || x >= camera.width || y >= camera.height) return std::nullopt;
    internal::MapProbe probe{x, y, tiles_only, std::nullopt};
    // The frame's scene, its repeated images across the view, on a surface of one pixel's reach.
    const gfx::Rect view{0, 0, camera.width, camera.height};
    // The scene points at the local `probe`, through which the hit comes back, so it must not
    // outlive this call.
    const internal::MapScene scene{&map,      renderer.iso, &camera, time_ms, renderer.scaling, items,
                                   internal::zoomed(renderer.margin, renderer.iso->zoom), true, view,
                                   &renderer.ground_sides, true, &probe};
    gfx::Surface& surface = probe_surface(x, y);
    internal::paint_map(surface, scene, {x, y, 1, 1});
    if (!probe.hit) return std::nullopt;
    const internal::MapHit& hit = *probe.hit;
    MapPicked picked;
    picked.layer = hit.layer;
    // The index is a place in an item list or among a layer's objects, depending on the kind; for
    // an image the layer is the whole answer.
    switch (hit.kind) {
        case internal::MapHit::Kind::item:
            picked.item = Picked{hit.index, hit.cell};
            picked.item_list = hit.list;
            break;
        case internal::MapHit::Kind::cell: picked.cell = hit.cell; break;
        case internal::MapHit::Kind::object: picked.object = hit.index; break;
        case internal::MapHit::Kind::image: break;
    }
    return picked;
}

}  // namespace

std::optional<MapPicked> pick_map(const IsoRenderer& renderer, const TileMap& map, std::span<const LayerItems> items,
                                  int x, int y, std::int64_t time_ms) {
    return probe(renderer, map, items, x, y, time_ms, false);
}

std::optional<MapPicked> pick_map(const IsoRenderer& renderer, const TileMap& map, std::span<const DrawItem> items,
                                  int x, int y, std::int64_t time_ms) {
    const LayerItems all{{}, items};
    return probe(renderer, map, std::span<const LayerItems>(&all, 1), x, y, time_ms, false);
}

std::optional<MapPicked> pick_map_cell(const IsoRenderer& renderer, const TileMap& map, int x, int y,
                                       std::int64_t time_ms) {
    return probe(renderer, map, {}, x, y, time_ms, true);
}

}  // namespace engine
