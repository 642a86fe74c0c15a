/** @file What both of Tiled's formats need to build a map: images read once, the cells a map may
 * still take, tile layers filled and checked, tilesets completed and ordered. */
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvelune/engine/tile_map.hpp"
#include "tarvelune/graphics/image.hpp"

namespace maps::internal {

/// The images of one load, each file read once for each transparent colour it is read with.
class ImageCache {
public:
    /// The image at `path`, pixels of `transparent` colour (compared without their alpha) made
    /// transparent. Throws Refusal naming the file and the cause when it cannot be read.
    std::shared_ptr<const gfx::Image> get(const std::filesystem::path& path, std::optional<gfx::Rgba> transparent);

private:
    std::map<std::pair<std::string, std::uint32_t>, std::shared_ptr<const gfx::Image>> _read;
};

/// An object template: the object its instances start from, and the tileset its tile counts in.
struct ObjectTemplate {
    engine::MapObject object;                 ///< its tile, if any, in the template's own numbering
    std::filesystem::path tileset_source;     ///< the tileset file of its tile; empty for none
    std::uint32_t tileset_first_gid = 0;      ///< where that tileset starts in the template
};

/// What a load shares between a map and the files it names.
struct LoadContext {
    ImageCache images;                       ///< every image read so far
    std::int64_t cells_left = 0;             ///< how many more cells the map's tile layers may take
    /// The templates read so far, by path; each stays where it is while the load goes on.
    std::map<std::string, std::unique_ptr<ObjectTemplate>> templates;
};

/// The tile of a template's object in the map's numbering: the same tile of the map's tileset
/// read from the same file, with the same flips. Throws Refusal when the map has no such tileset.
engine::Cell template_tile(const ObjectTemplate& made_from, const engine::TileMap& map);

/// A template's properties, those of its instance put in their place or after them.
engine::Properties merged(const engine::Properties& from_template, const engine::Properties& own);

/// A context whose map may take MAX_MAP_CELLS cells.
LoadContext fresh_context();

/// A finite map of `width` × `height` cells (an infinite map's size means nothing and is not
/// checked): throws Refusal when it is larger than MAX_MAP_CELLS.
void check_map_size(std::int64_t width, std::int64_t height);

/// A tile layer over the cells `left`..`right` - 1 of rows `top`..`bottom` - 1 (none when
/// empty), growing for an infinite map, its cells taken from what the map may still take.
/// Throws Refusal when the map would pass MAX_MAP_CELLS.
engine::TileLayer make_tile_layer(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
                                  bool infinite, LoadContext& context);

/// The rectangle of a layer or chunk as its file gives it, checked: sizes from 1, cells within
/// int's coordinates. Throws Refusal.
engine::CellRect cell_rect(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height);

/// Puts `words` (layer data, row by row) into `layer` over `area`, checking each tile against the
/// map's tilesets. Throws Refusal naming the first cell whose tile is in no tileset.
void put_cells(engine::TileLayer& layer, engine::CellRect area, std::span<const std::uint32_t> words,
               const engine::TileMap& map);

/// Throws Refusal unless `cell` is empty or names a tile of the map's tilesets; `who` (such as
/// "object 3") says what names it.
void check_tile(const engine::TileMap& map, engine::Cell cell, std::string_view who);

/// Completes a tileset as read from its file: tiles sorted by id (one listed twice refused),
/// columns and tile count found from the atlas where the file leaves them out (0), the tile size,
/// first gid and every animation frame checked. Throws Refusal.
void finish_tileset(engine::Tileset& tileset);

/// Sorts a map's tilesets by first_gid. Throws Refusal for two with the same first gid.
void order_tilesets(std::vector<engine::Tileset>& tilesets);

/// Throws Refusal when groups or class properties nest deeper than MAX_NESTING at `depth`.
void check_depth(int depth);

}  // namespace maps::internal
