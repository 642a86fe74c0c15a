/*
 * Answers which frame of an animation shows at a given time, and which pixels hold a given tile.
 * Frame timing goes to shared templates, which read each frame's length through duration_of.
 * Picture lookup passes has_tile() first, then either takes a collection tile's whole image or
 * computes a rectangle in the atlas.
 */
#include "tarvelune/engine/tileset.hpp"

#include <algorithm>
#include <numeric>
#include <span>

#include "internal/frame_timing.hpp"

namespace engine {

namespace {

int duration_of(const TileFrame& frame) { return frame.duration_ms; }

}  // namespace

std::size_t frame_at(const std::vector<TileFrame>& frames, std::int64_t ms) {
    return internal::frame_index(std::span<const TileFrame>(frames), ms, duration_of);
}

std::optional<std::int64_t> next_frame_change(const std::vector<TileFrame>& frames, std::int64_t ms) {
    return internal::next_change(std::span<const TileFrame>(frames), ms, duration_of);
}

std::uint32_t TileData::tile_at(std::int64_t ms) const {
    // A still tile has no frames, so index 0 from frame_at() would be out of range here.
    return animation.empty() ? id : animation[frame_at(animation, ms)].tile_id;
}

namespace {

// Compares presence only, so two separate loads of one file match; callers compare image_source
// beside it.
bool same_picture(const std::shared_ptr<const gfx::Image>& a, const std::shared_ptr<const gfx::Image>& b) {
    return (a == nullptr) == (b == nullptr);
}

}  // namespace

bool operator==(const TileData& a, const TileData& b) {
    return a.id == b.id && a.type == b.type && a.probability == b.probability && a.properties == b.properties &&
           a.animation == b.animation && same_picture(a.image, b.image) && a.image_source == b.image_source &&
           a.collision == b.collision;
}

bool Tileset::has_tile(std::uint32_t id) const {
    if (!collection()) return id < tile_count;
    const TileData* data = tile(id);
    return data != nullptr && data->image != nullptr;
}

const TileData* Tileset::tile(std::uint32_t id) const {
    // The binary search needs `tiles` sorted by increasing id; out of order, existing entries
    // could be missed.
    const auto found = std::lower_bound(tiles.begin(), tiles.end(), id, [](const TileData& t, std::uint32_t v) { return t.id < v; });
    return found != tiles.end() && found->id == id ? &*found : nullptr;
}

std::optional<TileImage> Tileset::tile_image(std::uint32_t id) const {
    if (!has_tile(id)) return std::nullopt;
    if (collection()) {
        // has_tile() has already established that both the entry and its image exist.
        const gfx::Image& picture = *tile(id)->image;
        return TileImage{&picture, {0, 0, picture.width(), picture.height()}};
    }
    // Keeps the modulo and division below from dividing by zero.
    if (columns <= 0) return std::nullopt;
    const std::int64_t column = id % std::uint32_t(columns);
    const std::int64_t row = id / std::uint32_t(columns);
    // With 4 columns, 32-pixel tiles, margin 1 and spacing 2, id 5 is column 1, row 1, at (35,
    // 35).
    const std::int64_t x = margin + column * (std::int64_t{tile_width} + spacing);
    const std::int64_t y = margin + row * (std::int64_t{tile_height} + spacing);
    // Computed in 64 bits so that a position too large for the int rectangle is refused, not cut
    // short.
    if (x > INT32_MAX || y > INT32_MAX) return std::nullopt;
    return TileImage{image.get(), {int(x), int(y), tile_width, tile_height}};
}

bool operator==(const Tileset& a, const Tileset& b) {
    return a.name == b.name && a.type == b.type && a.first_gid == b.first_gid && a.tile_width == b.tile_width &&
           a.tile_height == b.tile_height && a.margin == b.margin && a.spacing == b.spacing && a.columns == b.columns &&
           a.tile_count == b.tile_count && a.tile_offset == b.tile_offset && a.object_alignment == b.object_alignment &&
           same_picture(a.image, b.image) && a.image_source == b.image_source &&
           a.transparent_color == b.transparent_color && a.source == b.source && a.properties == b.properties &&
           a.tiles == b.tiles;
}

}  // namespace engine
