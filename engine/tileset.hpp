/** @file Tilesets: an image cut into tiles of one size, or a collection of single images, with each tile's data. */
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tarvelune/engine/map_object.hpp"
#include "tarvelune/engine/map_properties.hpp"
#include "tarvelune/graphics/image.hpp"
#include "tarvelune/graphics/rect.hpp"

namespace engine {

/// How far a tileset's tiles are drawn from where their cell puts them, in pixels.
struct TileOffset {
    int x = 0;  ///< to the right
    int y = 0;  ///< downward

    /// Same offset.
    friend constexpr bool operator==(TileOffset, TileOffset) = default;
};

/// Which point of a tile object's picture stands on the object's position. `unspecified` is the
/// editor's default: the bottom-left corner on orthogonal maps, the bottom centre on isometric ones.
enum class ObjectAlignment {
    unspecified,
    top_left,
    top,
    top_right,
    left,
    center,
    right,
    bottom_left,
    bottom,
    bottom_right,
};

/// One frame of a tile's animation.
struct TileFrame {
    std::uint32_t tile_id = 0;  ///< the tile shown, by its id in the same tileset
    int duration_ms = 0;        ///< for how long; a frame of 0 ms, once reached, stays

    /// Same tile, same duration.
    friend constexpr bool operator==(TileFrame, TileFrame) = default;
};

/// The frame of `frames` shown `ms` milliseconds after the animation started on its first
/// frame: a frame is shown while the time since it began is at most its duration, then the next
/// one begins, the last one followed by the first again; a frame of no duration is never left.
/// So 0 ms and exactly the first frame's duration both show the first frame, and one more
/// millisecond the second. A negative time is taken as 0. The index into `frames`; 0 for none.
std::size_t frame_at(const std::vector<TileFrame>& frames, std::int64_t ms);

/// The first time after `ms` at which frame_at() gives another frame: when a picture of the
/// animation drawn at `ms` is next to change. None for fewer than two frames, and once a frame
/// of no duration is reached.
std::optional<std::int64_t> next_frame_change(const std::vector<TileFrame>& frames, std::int64_t ms);

/// What a tileset holds of one tile beyond its picture in the atlas; only tiles with some of
/// it are listed.
struct TileData {
    std::uint32_t id = 0;          ///< the tile's id in its tileset
    std::string type;              ///< its class, free text
    double probability = 1.0;      ///< its weight when an editor paints at random
    Properties properties;         ///< its own
    std::vector<TileFrame> animation;   ///< none for a still tile
    /// Its own picture, in a collection of images; null in an atlas.
    std::shared_ptr<const gfx::Image> image;
    std::filesystem::path image_source;  ///< where that picture was read from; empty in an atlas
    std::vector<MapObject> collision;    ///< its collision shapes, in the tile's own pixels

    /// The tile shown `ms` milliseconds into the animation (see frame_at()); `id` when still.
    std::uint32_t tile_at(std::int64_t ms) const;

    /// Same data; pictures compared by where they were read from.
    friend bool operator==(const TileData& a, const TileData& b);
};

/// A picture to draw a tile with: an image and the rectangle of it that is the tile.
struct TileImage {
    const gfx::Image* image = nullptr;  ///< owned by the tileset
    gfx::Rect source;                   ///< the tile's pixels in it

    /// Same image, same rectangle.
    friend constexpr bool operator==(TileImage, TileImage) = default;
};

/// Tiles, numbered from 0 in their tileset and from first_gid among a map's tiles. Either an
/// atlas, one image cut into tile_width × tile_height tiles left to right and top to bottom
/// (margin pixels around, spacing between), or a collection, whose every tile has its own image.
struct Tileset {
    std::string name;              ///< free text
    std::string type;              ///< its class, free text
    std::uint32_t first_gid = 1;   ///< the global id of its tile 0 in the map
    int tile_width = 0;            ///< of an atlas's tiles; of the largest tile of a collection
    int tile_height = 0;           ///< of an atlas's tiles; of the largest tile of a collection
    int margin = 0;                ///< pixels around the atlas's tiles
    int spacing = 0;               ///< pixels between the atlas's tiles
    int columns = 0;               ///< tiles on a row of the atlas; 0 for a collection
    std::uint32_t tile_count = 0;  ///< tiles in the atlas (ids 0 to tile_count - 1); tiles listed in a collection
    TileOffset tile_offset;        ///< for every tile drawn in a cell
    ObjectAlignment object_alignment = ObjectAlignment::unspecified;  ///< for its tiles as tile objects
    /// The atlas, with `transparent_color` already made transparent; null for a collection.
    std::shared_ptr<const gfx::Image> image;
    std::filesystem::path image_source;  ///< where the atlas was read from
    std::optional<gfx::Rgba> transparent_color;  ///< the colour of the atlas's files taken as transparent
    std::filesystem::path source;        ///< the tileset file it was read from; empty when embedded in the map
    Properties properties;               ///< its own
    std::vector<TileData> tiles;         ///< the tiles with data of their own, by increasing id

    /// Whether a tile image's collection rather than an atlas.
    bool collection() const { return image == nullptr; }

    /// Whether the tileset has a tile of that id: below tile_count in an atlas, a tile with an
    /// image in a collection.
    bool has_tile(std::uint32_t id) const;

    /// The data of tile `id`, or nullptr when it has none.
    const TileData* tile(std::uint32_t id) const;

    /// Where tile `id` is in the atlas: tile_width × tile_height pixels at (margin + column ×
    /// (tile_width + spacing), margin + row × (tile_height + spacing)); for a collection, the
    /// whole of that tile's image. Nothing for a tile the tileset does not have.
    std::optional<TileImage> tile_image(std::uint32_t id) const;

    /// Same tileset in every field; pictures compared by where they were read from.
    friend bool operator==(const Tileset& a, const Tileset& b);
};

}  // namespace engine
