#include "tarvelune/engine/map_drawing.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "tarvelune/graphics/draw.hpp"
#include "tarvelune/graphics/error.hpp"
#include "internal/map_painter.hpp"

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
    if (!(how.scale > 0) || !std::isfinite(how.scale) || map.tile_width <= 0 || map.tile_height <= 0)
        return gfx::Surface::create(0, 0, gfx::PixelLayout::argb8888);
    IsoCamera iso = map_projection(map);
    iso.rotation = ((how.rotation % 4) + 4) % 4;
    iso.zoom = how.scale;
    // The editor's canvas: the map's rectangle widened by the layers' offsets, on whole pixels;
    // what reaches past it (a tall tile in the top row) is cut as the editor cuts it.
    const PixelRect r = internal::picture_rect(map, iso);
    const double x0 = std::floor(r.left), y0 = std::floor(r.top);
    const double width = std::ceil(r.right) - x0, height = std::ceil(r.bottom) - y0;
    if (!(width > 0 && height > 0)) return gfx::Surface::create(0, 0, gfx::PixelLayout::argb8888);
    if (width * height > double(MAX_PICTURE_PIXELS))
        throw gfx::Error("the picture of the map would be " + std::to_string(std::int64_t(width)) + " x " +
                         std::to_string(std::int64_t(height)) + " pixels, more than the " +
                         std::to_string(MAX_PICTURE_PIXELS) + " a picture may hold");
    gfx::Surface canvas = gfx::Surface::create(int(width), int(height), gfx::PixelLayout::argb8888);
    Camera camera(static_cast<int>(width), static_cast<int>(height));
    camera.scroll = {-x0, -y0};
    // No parallax: the editor's picture shows every layer where the map puts it.
    // Flat, as the editor has it: the levels of the cells are the game's.
    const internal::MapScene scene{&map, &iso, &camera, how.time_ms, how.scaling, {}, Reach{}, false, canvas.bounds(),
                                   nullptr, false};
    internal::paint_map(canvas, scene, canvas.bounds());
    return canvas.copy(canvas.drawn_bounds());
}

std::optional<std::int64_t> next_animation_change(const TileMap& map, std::int64_t ms) {
    std::optional<std::int64_t> next;
    for (const Tileset& tileset : map.tilesets)
        for (const TileData& tile : tileset.tiles)
            if (const std::optional<std::int64_t> at = next_frame_change(tile.animation, ms); at && (!next || *at < *next))
                next = at;
    return next;
}

}  // namespace engine
