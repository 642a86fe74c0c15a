/*
 * Holds the steps of building a map that do not depend on the file format: loading images through
 * a cache, sizing and filling tile layers, completing tilesets and applying templates. One
 * LoadContext runs through a load and carries the image cache and the number of cells still
 * allowed, which make_tile_layer() draws down. Order matters: a tileset goes through
 * finish_tileset(), the map's list through order_tilesets(), and only then can put_cells() look
 * tiles up, since it searches that list by first gid. Faults are thrown as Refusal, without the
 * name of the map file.
 */
#include "internal/map_building.hpp"

#include <algorithm>
#include <climits>

#include "internal/layer_data.hpp"
#include "internal/refusal.hpp"
#include "internal/tiled_values.hpp"
#include "tarvelune/graphics/asset_error.hpp"
#include "tarvelune/maps/tiled.hpp"

namespace maps::internal {
namespace {

// What AssetError says of the file, without its own "cannot load "...": " before it.
std::string cause_of(const gfx::AssetError& error) {
    // A message that does not start with the expected prefix is returned whole.
    const std::string what = error.what();
    const std::string prefix = "cannot load \"" + error.name() + "\": ";
    return what.starts_with(prefix) ? what.substr(prefix.size()) : what;
}

std::uint32_t key_of(std::optional<gfx::Rgba> colour) {
    // Opaque and transparent alike, a colour is taken by its red, green and blue; 1 << 24 marks none.
    return colour ? std::uint32_t(colour->r) << 16 | std::uint32_t(colour->g) << 8 | colour->b : 1u << 24;
}

gfx::Image without_colour(const gfx::Image& image, gfx::Rgba colour) {
    std::vector<gfx::Rgba> pixels(std::size_t(image.width()) * std::size_t(image.height()));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            gfx::Rgba p = image.pixel(x, y);
            if (p.r == colour.r && p.g == colour.g && p.b == colour.b) p = {};
            pixels[std::size_t(y) * std::size_t(image.width()) + std::size_t(x)] = p;
        }
    return gfx::Image::from_pixels(image.width(), image.height(), pixels);
}

std::string cell_name(std::int64_t x, std::int64_t y) {
    // Appended: GCC 12 warns, wrongly, of an overlap in "(" + std::to_string(x).
    return std::string("(").append(std::to_string(x)).append(", ").append(std::to_string(y)).append(")");
}

}  // namespace

// The key holds the path as spelled, so two spellings of one file are read separately. A failed
// load throws before anything is stored, so a later call tries the file again.
std::shared_ptr<const gfx::Image> ImageCache::get(const std::filesystem::path& path, std::optional<gfx::Rgba> transparent) {
    const auto key = std::make_pair(path.string(), key_of(transparent));
    if (const auto found = _read.find(key); found != _read.end()) return found->second;
    std::shared_ptr<const gfx::Image> image;
    try {
        gfx::Image read = gfx::Image::load(path);
        image = std::make_shared<const gfx::Image>(transparent ? without_colour(read, *transparent) : std::move(read));
    } catch (const gfx::AssetError& error) {
        throw Refusal("cannot read the image " + in_quotes(path.string()) + ": " + cause_of(error));
    }
    _read.emplace(key, image);
    return image;
}

LoadContext fresh_context() {
    LoadContext context;
    // The field starts at 0, with which make_tile_layer() would refuse any layer that has cells.
    context.cells_left = MAX_MAP_CELLS;
    return context;
}

void check_map_size(std::int64_t width, std::int64_t height) {
    // Dividing instead of multiplying keeps huge sizes from overflowing. With a limit of 100 and a
    // height of 30, 100 / 30 is 3, so a width of 3 (90 cells) passes and 4 (120) does not. A
    // height of 0 or less is taken as 1, which avoids a division by zero.
    if (width > MAX_MAP_CELLS / std::max<std::int64_t>(height, 1))
        throw Refusal("the map is " + std::to_string(width) + " x " + std::to_string(height) + " cells, more than the " +
                      std::to_string(MAX_MAP_CELLS) + " a map may hold");
}

engine::CellRect cell_rect(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) {
    if (width < 1 || height < 1)
        throw Refusal("a size of " + std::to_string(width) + " x " + std::to_string(height) + " cells holds none");
    // `x + width` is one past the last cell, hence the + 1: a cell at INT_MAX with a width of 1 is
    // still accepted.
    if (x < INT_MIN || y < INT_MIN || x + width > std::int64_t{INT_MAX} + 1 || y + height > std::int64_t{INT_MAX} + 1)
        throw Refusal("cells " + cell_name(x, y) + " to " + cell_name(x + width - 1, y + height - 1) +
                      " reach past the coordinates a map may use");
    return {int(x), int(y), int(width), int(height)};
}

engine::TileLayer make_tile_layer(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
                                  bool infinite, LoadContext& context) {
    // An empty layer takes nothing from the cells left.
    if (right <= left || bottom <= top) return engine::TileLayer({}, infinite);
    // Each side is within int's coordinates, so each size and their product fit 64 bits.
    const std::int64_t width = right - left, height = bottom - top;
    // The limit is shared by the layers of the map. With 100 cells left, a layer of 20 x 3 passes
    // (100 / 3 is 33) and leaves 40; a second one is refused, as 40 / 3 is 13.
    if (width > context.cells_left / height)
        throw Refusal("a layer of " + std::to_string(width) + " x " + std::to_string(height) +
                      " cells takes the map past the " + std::to_string(MAX_MAP_CELLS) + " cells a map may hold");
    context.cells_left -= width * height;
    return engine::TileLayer(engine::CellRect{int(left), int(top), int(width), int(height)}, infinite);
}

// The caller must pass at least `area.width` * `area.height` words, and the map's tilesets must
// already be in order. When a tile is refused, the cells before it have already been written.
void put_cells(engine::TileLayer& layer, engine::CellRect area, std::span<const std::uint32_t> words,
               const engine::TileMap& map) {
    // The area lies in the layer's rectangle, so its cells are written in place, row by row.
    const engine::CellRect bounds = layer.bounds();
    const std::span<engine::Cell> cells = layer.cells();
    // The global ids of the atlas last looked up, all good: most cells are found there.
    std::uint64_t good_from = 1, good_to = 1;
    std::size_t k = 0;
    for (int row = 0; row < area.height; ++row) {
        // The index in the layer of this row's first cell. With bounds at (-16, 0) and 32 wide, an
        // area at (0, 16) starts at 16 * 32 + 16 = 528.
        const std::size_t start = std::size_t(std::int64_t{area.y - bounds.y + row} * bounds.width + (area.x - bounds.x));
        for (int column = 0; column < area.width; ++column, ++k) {
            const engine::Cell cell = cell_of(words[k]);
            if (!cell.empty() && (cell.gid < good_from || cell.gid >= good_to)) {
                // When there is no tile, check_tile() repeats the lookup and throws, so `tile`
                // holds a value from there on.
                const std::optional<engine::TileRef> tile = map.tile(cell.gid);
                if (!tile)
                    check_tile(map, cell, "cell " + cell_name(std::int64_t{area.x} + column, std::int64_t{area.y} + row));
                // A collection's ids may have gaps, so its range is not remembered and each of its
                // cells is looked up.
                if (!tile->tileset->collection()) {
                    good_from = tile->tileset->first_gid;
                    good_to = good_from + tile->tileset->tile_count;
                    // The range must also stop where the next tileset starts, because ids from
                    // there on belong to that one: an atlas of 100 tiles from gid 1, followed by a
                    // tileset at gid 50, is good for 1 to 49. The binary search needs the order
                    // that order_tilesets() makes.
                    const auto next = std::upper_bound(map.tilesets.begin(), map.tilesets.end(), cell.gid,
                                                       [](std::uint32_t v, const engine::Tileset& t) { return v < t.first_gid; });
                    if (next != map.tilesets.end()) good_to = std::min<std::uint64_t>(good_to, next->first_gid);
                }
            }
            cells[start + std::size_t(column)] = cell;
        }
    }
}

void check_tile(const engine::TileMap& map, engine::Cell cell, std::string_view who) {
    if (cell.empty() || map.tile(cell.gid)) return;
    throw Refusal(std::string(who) + " names tile id " + std::to_string(cell.gid) + ", which is in no tileset");
}

void finish_tileset(engine::Tileset& tileset) {
    // The upper limit is the 28 bits that cell_of() keeps for an id; no cell could name a tileset
    // that starts beyond it.
    if (tileset.first_gid < 1 || tileset.first_gid > 0x0FFFFFFFu)
        throw Refusal("the first gid " + std::to_string(tileset.first_gid) + " is not from 1 to " +
                      std::to_string(0x0FFFFFFF));
    for (const int size : {tileset.tile_width, tileset.tile_height})
        if (size < 1 || size > MAX_TILE_SIZE)
            throw Refusal("tiles of " + std::to_string(tileset.tile_width) + " x " + std::to_string(tileset.tile_height) +
                          " pixels: each side must be from 1 to " + std::to_string(MAX_TILE_SIZE));
    // Sorting puts equal ids next to each other, so comparing neighbours finds every duplicate.
    std::stable_sort(tileset.tiles.begin(), tileset.tiles.end(),
                     [](const engine::TileData& a, const engine::TileData& b) { return a.id < b.id; });
    for (std::size_t i = 1; i < tileset.tiles.size(); ++i)
        if (tileset.tiles[i].id == tileset.tiles[i - 1].id)
            throw Refusal("tile " + std::to_string(tileset.tiles[i].id) + " is listed twice");
    if (!tileset.collection()) {
        const std::int64_t step_x = std::int64_t{tileset.tile_width} + tileset.spacing;
        const std::int64_t step_y = std::int64_t{tileset.tile_height} + tileset.spacing;
        // The last tile has no spacing after it, so one spacing is added back before dividing. An
        // image 265 wide with margin 1, spacing 1 and tiles of 32 gives (265 - 2 + 1) / 33 = 8
        // columns. An image too small for its margins gives 0, not a negative count.
        const std::int64_t fit_x = std::max<std::int64_t>(0, (tileset.image->width() - 2 * std::int64_t{tileset.margin} + tileset.spacing) / step_x);
        const std::int64_t fit_y = std::max<std::int64_t>(0, (tileset.image->height() - 2 * std::int64_t{tileset.margin} + tileset.spacing) / step_y);
        if (tileset.columns == 0) tileset.columns = int(fit_x);
        // Uses the columns the file gave, if any, and takes just the rows from the image.
        if (tileset.tile_count == 0) tileset.tile_count = std::uint32_t(std::int64_t{tileset.columns} * fit_y);
    } else {
        // Tiles listed without an image of their own, such as for their properties alone, are not
        // counted.
        if (tileset.tile_count == 0)
            tileset.tile_count = std::uint32_t(std::count_if(tileset.tiles.begin(), tileset.tiles.end(),
                                                             [](const engine::TileData& t) { return t.image != nullptr; }));
    }
    // Frames come last, so that has_tile() is asked of a tileset whose tiles are sorted and whose
    // count is settled.
    for (const engine::TileData& tile : tileset.tiles)
        for (const engine::TileFrame& frame : tile.animation)
            if (!tileset.has_tile(frame.tile_id))
                throw Refusal("the animation of tile " + std::to_string(tile.id) + " shows tile " +
                              std::to_string(frame.tile_id) + ", which the tileset does not have");
}

void order_tilesets(std::vector<engine::Tileset>& tilesets) {
    std::stable_sort(tilesets.begin(), tilesets.end(),
                     [](const engine::Tileset& a, const engine::Tileset& b) { return a.first_gid < b.first_gid; });
    for (std::size_t i = 1; i < tilesets.size(); ++i)
        if (tilesets[i].first_gid == tilesets[i - 1].first_gid)
            throw Refusal("two tilesets start at gid " + std::to_string(tilesets[i].first_gid));
}

engine::Cell template_tile(const ObjectTemplate& made_from, const engine::TileMap& map) {
    engine::Cell tile = made_from.object.tile;
    if (tile.empty()) return tile;
    if (made_from.tileset_source.empty()) throw Refusal("its template names a tile but no tileset");
    // Paths are compared as spelled, without asking the file system, so both must name the file in
    // the same way. The first match is taken.
    for (const engine::Tileset& tileset : map.tilesets)
        if (tileset.source == made_from.tileset_source) {
            if (tile.gid < made_from.tileset_first_gid)
                throw Refusal("its template names tile id " + std::to_string(tile.gid) + ", before its tileset");
            // Only the id changes, so the flips stay. Tile 5 of a tileset that starts at 1 in the
            // template and at 101 in the map becomes 5 - 1 + 101 = 105.
            tile.gid = tile.gid - made_from.tileset_first_gid + tileset.first_gid;
            return tile;
        }
    throw Refusal("its template's tileset " + in_quotes(made_from.tileset_source.string()) + " is not one of the map's");
}

// A template with a = 1, b = 2 and an instance with b = 3, c = 4 give a = 1, b = 3, c = 4, in that
// order.
engine::Properties merged(const engine::Properties& from_template, const engine::Properties& own) {
    engine::Properties out;
    for (const engine::Property& p : from_template) {
        const engine::Property* mine = own.find(p.name);
        out.add(mine != nullptr ? *mine : p);
    }
    for (const engine::Property& p : own)
        if (from_template.find(p.name) == nullptr) out.add(p);
    return out;
}

void check_depth(int depth) {
    // A depth of exactly MAX_NESTING still passes.
    if (depth > MAX_NESTING)
        throw Refusal("groups or class properties nest deeper than " + std::to_string(MAX_NESTING) + " levels");
}

}  // namespace maps::internal
