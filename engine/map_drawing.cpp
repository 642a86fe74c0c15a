#include "tarvelune/engine/map_drawing.hpp"

#include <algorithm>
#include <limits>

#include "tarvelune/graphics/draw.hpp"

namespace engine {
namespace {

const Layer* first_items_layer(const std::vector<Layer>& layers) {
    for (const Layer& layer : layers) {
        if (const bool* marked = layer.properties.get<bool>(ITEMS_PROPERTY); marked && *marked) return &layer;
        if (const GroupLayer* group = layer.group())
            if (const Layer* found = first_items_layer(group->layers)) return found;
    }
    return nullptr;
}

}  // namespace

const Layer* items_layer(const TileMap& map) { return first_items_layer(map.layers); }

IsoCamera map_projection(const TileMap& map) {
    IsoCamera iso{map.tile_width, map.tile_height};
    const CellRect cells = map.cell_bounds();
    iso.width = std::max(cells.width, 1);
    iso.height = std::max(cells.height, 1);
    iso.grid_size = std::max(iso.width, iso.height);
    return iso;
}

gfx::Surface render_map_picture(const TileMap& map, const MapPicture& how) {
    (void)map;
    (void)how;
    return gfx::Surface::create(0, 0, gfx::PixelLayout::argb8888);
}

std::optional<std::int64_t> next_animation_change(const TileMap& map, std::int64_t ms) {
    (void)map;
    (void)ms;
    return std::nullopt;
}

void IsoRenderer::render_frame(gfx::Surface& surface, gfx::Color background, const TileMap& map,
                               std::span<const DrawItem> items, std::int64_t time_ms) {
    const LayerItems all{{}, items};
    render_frame(surface, background, map, std::span<const LayerItems>(&all, 1), time_ms);
}

void IsoRenderer::render_frame(gfx::Surface& surface, gfx::Color background, const TileMap& map,
                               std::span<const LayerItems> items, std::int64_t time_ms) {
    (void)map;
    (void)items;
    (void)time_ms;
    gfx::fill(surface, background);
    _shown.reset();
    _last_work = FrameWork::whole;
}

}  // namespace engine
