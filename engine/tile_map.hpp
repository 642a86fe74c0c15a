/** @file A tile map: tilesets and a stack of layers (tiles, objects, images, groups), as plain data. */
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tarvelune/engine/cell_heights.hpp"
#include "tarvelune/engine/map_object.hpp"
#include "tarvelune/engine/map_properties.hpp"
#include "tarvelune/engine/tile_layer.hpp"
#include "tarvelune/engine/tileset.hpp"
#include "tarvelune/graphics/image.hpp"
#include "tarvelune/graphics/screen_pos.hpp"

namespace engine {

struct Layer;

/// In which order an object layer's objects are drawn.
enum class ObjectOrder {
    topdown,  ///< by their position's y on the map's plane, least first
    index,    ///< in the order they are listed
};

/// The objects of an object layer.
struct ObjectLayer {
    std::vector<MapObject> objects;   ///< in the order the file lists them
    ObjectOrder order = ObjectOrder::topdown;  ///< how they are drawn
    std::optional<gfx::Rgba> color;   ///< the colour its shapes are drawn in; none for the editor's grey

    /// Same objects, order and colour.
    friend bool operator==(const ObjectLayer&, const ObjectLayer&) = default;
};

/// One picture over the map.
struct ImageLayer {
    /// The picture, with `transparent_color` already made transparent; null for a layer without one.
    std::shared_ptr<const gfx::Image> image;
    std::filesystem::path image_source;          ///< where it was read from
    std::optional<gfx::Rgba> transparent_color;  ///< the colour of the file taken as transparent
    bool repeat_x = false;                       ///< repeated across the whole view
    bool repeat_y = false;                       ///< repeated down the whole view

    /// Same picture, by where it was read from, and the same settings.
    friend bool operator==(const ImageLayer& a, const ImageLayer& b);
};

/// Layers taken together: what the group says of its offset, visibility, opacity and tint
/// applies to all of them, on top of their own.
struct GroupLayer {
    std::vector<Layer> layers;  ///< bottom first

    /// Same layers.
    friend bool operator==(const GroupLayer& a, const GroupLayer& b);
};

/// What a layer holds.
using LayerContent = std::variant<TileLayer, ObjectLayer, ImageLayer, GroupLayer>;

/// One layer of a map, of any kind. A layer is drawn at `offset` from where the map puts it,
/// with its `opacity`, its colours multiplied by `tint`, and moving at `parallax` times the
/// scroll; inside a group those of the group apply too (offsets add, opacities, tints and
/// parallax factors multiply).
struct Layer {
    std::string name;              ///< free text; find_layer() looks layers up by it
    int id = 0;                    ///< unique in its map
    std::string type;              ///< its class, free text
    bool visible = true;           ///< drawn or not
    double opacity = 1.0;          ///< 0 transparent to 1 opaque
    std::optional<gfx::Rgba> tint; ///< multiplies its colours; none for white
    gfx::ScreenPos offset;         ///< in screen pixels, before any zoom
    gfx::ScreenPos parallax{1.0, 1.0};  ///< scroll factor on each axis
    Properties properties;         ///< its own
    LayerContent content;          ///< its cells, objects, picture or layers

    ///@{
    /// The content when it is of that kind, else nullptr.
    TileLayer* tiles() { return std::get_if<TileLayer>(&content); }
    const TileLayer* tiles() const { return std::get_if<TileLayer>(&content); }
    ObjectLayer* objects() { return std::get_if<ObjectLayer>(&content); }
    const ObjectLayer* objects() const { return std::get_if<ObjectLayer>(&content); }
    ImageLayer* image() { return std::get_if<ImageLayer>(&content); }
    const ImageLayer* image() const { return std::get_if<ImageLayer>(&content); }
    GroupLayer* group() { return std::get_if<GroupLayer>(&content); }
    const GroupLayer* group() const { return std::get_if<GroupLayer>(&content); }
    ///@}

    /// Same layer in every field.
    friend bool operator==(const Layer& a, const Layer& b);
};

/// A tile: its tileset and its id there.
struct TileRef {
    const Tileset* tileset = nullptr;  ///< owned by the map
    std::uint32_t id = 0;              ///< in that tileset

    /// Same tileset, same tile.
    friend constexpr bool operator==(TileRef, TileRef) = default;
};

/// In which order a map editor draws the cells of an orthogonal map; isometric maps are drawn
/// row by row whatever it says, and it is kept only to be read.
enum class RenderOrder { right_down, right_up, left_down, left_up };

/// An isometric tile map: `width` × `height` cells of tile_width × tile_height diamonds, layers
/// drawn bottom first. A finite map's tile layers hold exactly its cells; an infinite map's
/// layers hold cells anywhere, and cell_bounds() says where. Plain data: a game builds one in
/// code as well as it reads one from a file, and sets and reads cells through the layers.
struct TileMap {
    int width = 0;          ///< cells along the grid's x axis
    int height = 0;         ///< cells along the grid's y axis
    int tile_width = 0;     ///< of a tile's diamond, in pixels
    int tile_height = 0;    ///< of a tile's diamond, in pixels
    bool infinite = false;  ///< whether its layers grow to take cells anywhere
    RenderOrder render_order = RenderOrder::right_down;  ///< as written; see RenderOrder
    std::optional<gfx::Rgba> background;  ///< drawn under the layers; none for nothing
    gfx::ScreenPos parallax_origin;       ///< the scroll at which parallax layers are where they stand
    std::string type;                     ///< its class, free text
    Properties properties;                ///< its own
    std::vector<Tileset> tilesets;        ///< by increasing first_gid
    std::vector<Layer> layers;            ///< bottom first
    /// The level of the ground in each cell, as a game raises or sinks it (0 in every cell by
    /// default, and as a map is read): see cell_elevation(), which adds the elevation the map's
    /// tiles and layers are given in the editor.
    CellHeights heights;

    /// The tile of global id `gid`: of the tileset with the greatest first_gid not above it,
    /// when that tileset has it. Nothing for 0 and for an id in no tileset.
    std::optional<TileRef> tile(std::uint32_t gid) const;

    ///@{
    /// The first layer called `name`, groups searched in place (a group before the layers in
    /// it), or nullptr.
    Layer* find_layer(std::string_view name);
    const Layer* find_layer(std::string_view name) const;
    ///@}

    /// The cells a finite map is made of, (0, 0) to (width - 1, height - 1); for an infinite
    /// map, the smallest rectangle holding every tile layer's, groups included (empty without any).
    CellRect cell_bounds() const;

    /// Adds a tile layer called `name` on top of the others: empty cells over the whole map
    /// (none yet for an infinite map, whose layer grows). Its next id is one more than the
    /// greatest of the map's layers. Throws as TileLayer's constructor does.
    Layer& add_tile_layer(std::string name);

    /// Same map in every field; pictures compared by where they were read from.
    friend bool operator==(const TileMap& a, const TileMap& b) = default;
};

}  // namespace engine
