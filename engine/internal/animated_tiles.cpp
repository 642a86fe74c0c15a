/*
 * Finds the tiles of a map that have an animation, then reports which parts of the screen their
 * frame changes touch. The first step walks the layers once and stores each tile with its summed
 * offset, level and size. The second runs over that list for a pair of times, places each changed
 * tile under the current view and appends its clipped rectangle. The stored values are not
 * refreshed, so the list has to be found again after the map's cells, objects or layers change.
 */
#include "animated_tiles.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "tarvelune/engine/map_elevation.hpp"
#include "map_painter.hpp"
#include "turn.hpp"

namespace engine::internal {
namespace {

// The largest side of any frame's picture, and the tileset's offset, for an animated tile.
double largest_frame(const Tileset& tileset, const TileData& data) {
    // The tile size is the starting value, so a frame without a picture still counts. One side
    // serves for both width and height, because a flipped cell may swap them: a 32 × 48 picture
    // reserves 48 × 48.
    double size = std::max(tileset.tile_width, tileset.tile_height);
    for (const TileFrame& frame : data.animation)
        if (const std::optional<TileImage> image = tileset.tile_image(frame.tile_id))
            size = std::max<double>(size, std::max(image->source.w, image->source.h));
    return size;
}

// The layers' offsets and elevations add up through their groups, as the painter adds them.
void find_in(const TileMap& map, const std::vector<Layer>& layers, ScreenPos outer, double above, AnimatedTiles& out) {
    for (const Layer& layer : layers) {
        const ScreenPos offset{outer.x + layer.offset.x, outer.y + layer.offset.y};
        const double elevation = above + elevation_of(layer.properties);
        if (const GroupLayer* group = layer.group()) {
            // A group has no tiles of its own; its sums are handed down as the starting values for
            // its children.
            find_in(map, group->layers, offset, elevation, out);
            continue;
        }
        const auto animated = [&](std::uint32_t gid, AnimatedTiles::Tile& tile) {
            const std::optional<TileRef> ref = map.tile(gid);
            if (!ref) return false;
            const TileData* data = ref->tileset->tile(ref->id);
            // With fewer than two frames the picture can never change, so such a tile is left out.
            if (data == nullptr || data->animation.size() < 2) return false;
            tile.data = data;
            tile.offset = offset;
            tile.size = largest_frame(*ref->tileset, *data);
            tile.tile_offset = {double(ref->tileset->tile_offset.x), double(ref->tileset->tile_offset.y)};
            return true;
        };
        if (const TileLayer* cells = layer.tiles()) {
            const CellRect bounds = cells->bounds();
            for (int y = bounds.y; y < bounds.y + bounds.height; ++y) {
                const std::span<const Cell> row = cells->row(y);
                for (std::size_t k = 0; k < row.size(); ++k) {
                    if (row[k].empty()) continue;
                    AnimatedTiles::Tile tile;
                    if (!animated(row[k].gid, tile)) continue;
                    tile.x = bounds.x + int(k);
                    tile.y = y;
                    // Three sources add up: with 1 from the layers, 2 from the map's heights and
                    // 0.5 from the tile's own properties, the cell stands at 3.5.
                    tile.level = elevation + map.heights.at(int(tile.x), y) + elevation_of(tile.data->properties);
                    out.tiles.push_back(tile);
                }
            }
        }
        if (const ObjectLayer* objects = layer.objects())
            for (const MapObject& object : objects->objects) {
                if (object.shape != ObjectShape::tile || object.tile.empty()) continue;
                AnimatedTiles::Tile tile;
                if (!animated(object.tile.gid, tile)) continue;
                // This points into the map's own object list, so the map must outlive the result
                // and the list must not be reallocated.
                tile.object = &object;
                out.tiles.push_back(tile);
            }
    }
}

}  // namespace

std::shared_ptr<const AnimatedTiles> find_animated_tiles(const TileMap& map) {
    auto animated = std::make_shared<AnimatedTiles>();
    find_in(map, map.layers, {}, 0.0, *animated);
    return animated;
}

void changed_tile_areas(const AnimatedTiles& animated, const TileMap& map, const IsoCamera& iso, const Camera& camera,
                        std::int64_t from_ms, std::int64_t to_ms, gfx::Rect area, std::vector<gfx::Rect>& out) {
    const double zoom = iso.zoom;
    const double half_w = iso.drawn_tile_width() / 2.0, half_h = iso.drawn_tile_height() / 2.0;
    const double lift = iso.drawn_level_height();
    const int map_w = iso.map_width(), map_h = iso.map_height();
    const double area_x1 = double(area.x) + area.w, area_y1 = double(area.y) + area.h;
    for (const AnimatedTiles::Tile& tile : animated.tiles) {
        // Only the two end times are compared, so an animation that has come round to the same
        // tile in between adds nothing.
        if (tile.data->tile_at(from_ms) == tile.data->tile_at(to_ms)) continue;
        // The rounded scroll is used because the picture is drawn at it; the layer's offset is in
        // map pixels and must be scaled by the zoom.
        const double scroll_x = camera.drawn_scroll().x + tile.offset.x * zoom;
        const double scroll_y = camera.drawn_scroll().y + tile.offset.y * zoom;
        const double size = tile.size * zoom;
        double x0, y0, x1, y1;
        if (tile.object == nullptr) {
            // The cell's picture stands on its diamond's left and bottom corners, lifted by its level.
            const Rotated r = rotated(iso.rotation, map_w, map_h, std::int64_t(tile.x), std::int64_t(tile.y));
            // The diamond's top vertex is half a tile right of its left corner and a full tile
            // height above its bottom. With half sizes 32 and 16, turned cell (3, 1), level 2,
            // lift 8 and no offsets or scroll, left is 64 - 32 = 32 and bottom is 64 - 16 + 32 =
            // 80.
            const double left = double(r.x - r.y) * half_w + scroll_x - half_w + tile.tile_offset.x * zoom;
            const double bottom = double(r.x + r.y) * half_h + scroll_y - tile.level * lift + 2 * half_h +
                                  tile.tile_offset.y * zoom;
            x0 = left, x1 = left + size, y0 = bottom - size, y1 = bottom;
        } else {
            // An object's picture is as the drawing places it, of one size whatever its frame.
            const std::optional<PixelRect> at = tile_object_rect(map, iso, *tile.object);
            if (!at) continue;
            x0 = at->left + scroll_x, x1 = at->right + scroll_x, y0 = at->top + scroll_y, y1 = at->bottom + scroll_y;
        }
        // A pixel more on each side for the rounding of the picture's edges.
        x0 = std::max(std::floor(x0) - 1, double(area.x));
        y0 = std::max(std::floor(y0) - 1, double(area.y));
        x1 = std::min(std::ceil(x1) + 1, area_x1);
        y1 = std::min(std::ceil(y1) + 1, area_y1);
        // Written as a negation so that a coordinate that is not a number is skipped along with
        // empty overlaps. What passes lies within the area, which keeps the conversions to int
        // below in range.
        if (!(x0 < x1 && y0 < y1)) continue;
        // Rectangles are appended without clearing or merging, so they may overlap. Edges 10.4 and
        // 20.2, if not cut by the area, become 9 and 22, a width of 13.
        out.push_back({int(x0), int(y0), int(x1 - x0), int(y1 - y0)});
    }
}

}  // namespace engine::internal
