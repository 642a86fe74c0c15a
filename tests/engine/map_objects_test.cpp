// A map's tile objects in a turned view, on real pixels of its frames: each stands on the ground
// it stands on unturned, covering exactly the pixels of its cell's diamond, in all four rotations
// and at four zooms; it hides what stands behind it in the turned view and is hidden by what
// stands in front; and picking every pixel gives the object, the item or the cell the frame shows
// there. Every cell and every part of every object and item has a colour of its own, so each
// pixel says what shows there.
#include "tarvelune/engine/map_picking.hpp"

#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tarvelune/engine/map_drawing.hpp"
#include "tarvelune/engine/renderer.hpp"
#include "tarvelune/graphics/draw.hpp"
#include "tarvelune/graphics/image.hpp"
#include "tarvelune/graphics/surface.hpp"
#include "tests/support/hook_lists.hpp"

namespace {

using engine::DrawItem;
using engine::GridPos;
using engine::IsoCamera;
using engine::MapObject;
using engine::ScreenPos;
using gfx::Color;

constexpr Color BACKGROUND{0, 0, 0};
constexpr int MAP_W = 7, MAP_H = 5;  // not square, so a turn that mixes up the sides shows
constexpr std::uint32_t THINGS = 100;   // the first gid of the objects' tiles
constexpr int THING_TILES = 5;  // the last half a cell wide

Color colour_of(int n) {
    const auto v = std::uint32_t(n + 1) * 2654435761u;
    return {std::uint8_t(v >> 24 | 1), std::uint8_t(v >> 16), std::uint8_t(v >> 8)};
}
std::uint32_t key(Color c) { return std::uint32_t(c.r) << 16 | c.g << 8 | c.b; }

int cell_colour(GridPos c) { return c.y * MAP_W + c.x; }
int diamond_colour(int tile) { return 500 + 2 * tile; }  // an object tile's diamond, on its bottom
int post_colour(int tile) { return 501 + 2 * tile; }     // the post above it
int item_colour(std::size_t item) { return 900 + int(item); }

bool in_diamond(int x, int y, int top, int w, int h) {
    return std::abs(x + 0.5 - w / 2.0) / (w / 2.0) + std::abs(y + 0.5 - top - h / 2.0) / (h / 2.0) <= 1.0;
}

engine::Tileset tileset(std::uint32_t first_gid, int w, int h, int count, const std::vector<gfx::Rgba>& pixels) {
    engine::Tileset set;
    set.first_gid = first_gid;
    set.tile_width = w;
    set.tile_height = h;
    set.columns = count;
    set.tile_count = std::uint32_t(count);
    set.image = std::make_shared<const gfx::Image>(gfx::Image::from_pixels(w * count, h, pixels));
    return set;
}

gfx::Rgba rgba(Color c) { return {c.r, c.g, c.b, 255}; }

// A 7 × 5 map of 64 × 32 cells, each its own colour, and an object layer named for the game's
// items, empty. The objects' tiles are 64 × 64 (a cell's diamond on the bottom, a post above it)
// and, the last, 32 × 48 (a diamond half a cell wide, a post above it).
engine::TileMap harbourside() {
    engine::TileMap map;
    map.width = MAP_W;
    map.height = MAP_H;
    map.tile_width = 64;
    map.tile_height = 32;
    constexpr int CELLS = MAP_W * MAP_H;
    std::vector<gfx::Rgba> ground(std::size_t(CELLS) * 64 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64 * CELLS; ++x)
            if (in_diamond(x % 64, y, 0, 64, 32)) ground[std::size_t(y) * 64 * CELLS + x] = rgba(colour_of(x / 64));
    map.tilesets.push_back(tileset(1, 64, 32, CELLS, ground));
    constexpr int TILES = THING_TILES - 1;
    std::vector<gfx::Rgba> things(std::size_t(TILES) * 64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64 * TILES; ++x) {
            const int t = x / 64, px = x % 64;
            if (in_diamond(px, y, 32, 64, 32)) things[std::size_t(y) * 64 * TILES + x] = rgba(colour_of(diamond_colour(t)));
            else if (y < 32 && px >= 28 && px < 36) things[std::size_t(y) * 64 * TILES + x] = rgba(colour_of(post_colour(t)));
        }
    map.tilesets.push_back(tileset(THINGS, 64, 64, TILES, things));
    std::vector<gfx::Rgba> narrow(std::size_t(32) * 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 32; ++x) {
            if (in_diamond(x, y, 32, 32, 16)) narrow[std::size_t(y) * 32 + x] = rgba(colour_of(diamond_colour(TILES)));
            else if (y < 32 && x >= 14 && x < 18) narrow[std::size_t(y) * 32 + x] = rgba(colour_of(post_colour(TILES)));
        }
    map.tilesets.push_back(tileset(THINGS + TILES, 32, 48, 1, narrow));
    engine::TileLayer& cells = *map.add_tile_layer("ground").tiles();
    for (int y = 0; y < MAP_H; ++y)
        for (int x = 0; x < MAP_W; ++x) cells.set_cell(x, y, {std::uint32_t(1 + cell_colour({x, y}))});
    engine::Layer things_layer;
    things_layer.name = "things";
    things_layer.id = 2;
    things_layer.properties.set(engine::ITEMS_PROPERTY, true);
    things_layer.content = engine::ObjectLayer{};
    map.layers.push_back(std::move(things_layer));
    return map;
}

// A tile object as the editor places one on a cell: at the cell's bottom corner, on the map's
// plane (a cell 32 of its pixels on each axis), as wide and high as its tile.
MapObject standing_on(GridPos cell, int tile, bool flipped = false) {
    MapObject object;
    object.id = tile + 1;
    object.shape = engine::ObjectShape::tile;
    object.position = {(cell.x + 1) * 32.0, (cell.y + 1) * 32.0};
    object.width = tile == THING_TILES - 1 ? 32 : 64;
    object.height = tile == THING_TILES - 1 ? 48 : 64;
    object.tile = {THINGS + std::uint32_t(tile), flipped};
    return object;
}

std::vector<MapObject>& objects_of(engine::TileMap& map) { return map.find_layer("things")->objects()->objects; }

// What a colour stands for.
struct Meaning {
    enum Kind { cell, object, item, unknown } kind = unknown;
    GridPos cell_at;     // a cell's
    std::size_t index = 0;  // an object's place in its layer, an item's in its list
};

std::string said(const std::optional<Meaning>& m) {
    if (!m) return "nothing";
    std::ostringstream out;
    switch (m->kind) {
        case Meaning::cell: out << "cell (" << m->cell_at.x << ", " << m->cell_at.y << ")"; break;
        case Meaning::object: out << "object " << m->index; break;
        case Meaning::item: out << "item " << m->index; break;
        case Meaning::unknown: out << "a colour of nothing"; break;
    }
    return out.str();
}

bool same(const std::optional<Meaning>& a, const std::optional<Meaning>& b) {
    if (!a || !b) return !a && !b;
    if (a->kind != b->kind) return false;
    return a->kind == Meaning::cell ? a->cell_at == b->cell_at : a->index == b->index;
}

// Items are drawn as a post of their own colour, 12 wide, from 40 above their anchor (the top
// corner of their cell) to 16 below it.
bool draw_item(gfx::Surface& s, std::string_view, ScreenPos a, const std::any& data) {
    const double zoom = engine::drawing_projection()->zoom;
    gfx::fill_rect(s, colour_of(item_colour(std::any_cast<std::size_t>(data))), int(std::lround(a.x - 6 * zoom)),
                   int(std::lround(a.y - 40 * zoom)), int(std::lround(12 * zoom)), int(std::lround(56 * zoom)));
    return true;
}

class MapObjects : public testing::Test {
protected:
    void SetUp() override { engine::on_draw(draw_item); }
    support::EmptyHookLists hooks;
};

struct View {
    IsoCamera iso;
    engine::Camera camera;
    engine::IsoRenderer renderer;

    View(const engine::TileMap& map, int rotation, double zoom, int w, int h)
        : iso(engine::map_projection(map)), camera(w, h), renderer(camera, iso) {
        iso.rotation = rotation;
        iso.zoom = zoom;
        camera.centre_on(iso, MAP_W / 2, MAP_H / 2);
        renderer.margin = {16, 48, 16, 24};
    }

    gfx::Surface frame(const engine::TileMap& map, const std::vector<DrawItem>& items = {}) {
        gfx::Surface surface = gfx::Surface::create(camera.width, camera.height);
        renderer.mark_changed();
        renderer.render_frame(surface, BACKGROUND, map, items);
        return surface;
    }

    // Where the top corner of a cell is on the view.
    ScreenPos top_of(GridPos c) const {
        const ScreenPos p = iso.to_screen(c.x, c.y);
        return {p.x + camera.scroll.x, p.y + camera.scroll.y};
    }
};

// Each object a cell wide covers exactly the pixels its cell's diamond covers on the bare ground,
// and its diamond shows nowhere else: a position turned as a plain point puts it half a tile off
// at one or three quarters, a whole tile at two.
TEST_F(MapObjects, EachStandsOnItsCellInEveryRotationAtFourZooms) {
    const engine::TileMap bare = harbourside();
    const std::vector<std::pair<GridPos, bool>> places = {{{0, 0}, false}, {{6, 1}, true}, {{2, 4}, false}, {{3, 2}, true}};
    long covered = 0;
    for (const double zoom : {1.0, 0.5, 1.5, 2.0}) {
        for (int rotation = 0; rotation < 4; ++rotation) {
            View view(bare, rotation, zoom, 900, 560);
            const gfx::Surface ground = view.frame(bare);
            for (std::size_t k = 0; k < places.size(); ++k) {
                const auto& [cell, flipped] = places[k];
                SCOPED_TRACE(testing::Message() << "zoom " << zoom << ", rotation " << rotation << ", on cell (" << cell.x
                                                << ", " << cell.y << ")");
                engine::TileMap map = bare;
                const int tile = int(k % 2);
                objects_of(map).push_back(standing_on(cell, tile, flipped));
                const gfx::Surface drawn = view.frame(map);
                int wrong = 0;
                for (int y = 0; y < drawn.height(); ++y)
                    for (int x = 0; x < drawn.width(); ++x) {
                        const bool cell_there = key(ground.pixel(x, y)) == key(colour_of(cell_colour(cell)));
                        const bool object_there = key(drawn.pixel(x, y)) == key(colour_of(diamond_colour(tile)));
                        covered += cell_there;
                        if (cell_there != object_there && ++wrong <= 3)
                            ADD_FAILURE() << "pixel (" << x << ", " << y << ") "
                                          << (cell_there ? "of the cell does not show the object's diamond"
                                                         : "shows the object's diamond off its cell");
                    }
                EXPECT_EQ(wrong, 0);
            }
        }
    }
    EXPECT_GT(covered, 10000);
}

// In every rotation an object hides the item behind it in that view and is hidden by the item in
// front: objects and items are in depth order by where the objects stand turned.
TEST_F(MapObjects, HideWhatStandsBehindThemInEveryRotation) {
    engine::TileMap map = harbourside();
    const GridPos middle{3, 2};
    objects_of(map).push_back(standing_on(middle, 0));
    for (int rotation = 0; rotation < 4; ++rotation) {
        SCOPED_TRACE(testing::Message() << "rotation " << rotation);
        View view(map, rotation, 1.0, 600, 400);
        // The cells straight behind and in front of the middle one on the screen, a tile up and down.
        const ScreenPos top = view.top_of(middle);
        std::optional<GridPos> behind, in_front;
        for (int y = 0; y < MAP_H; ++y)
            for (int x = 0; x < MAP_W; ++x) {
                const ScreenPos p = view.top_of({x, y});
                if (p.x == top.x && p.y == top.y - 32) behind = GridPos{x, y};
                if (p.x == top.x && p.y == top.y + 32) in_front = GridPos{x, y};
            }
        ASSERT_TRUE(behind && in_front);
        const std::vector<DrawItem> items = {{"post", behind->x, behind->y, std::size_t{0}},
                                             {"post", in_front->x, in_front->y, std::size_t{1}}};
        const gfx::Surface drawn = view.frame(map, items);
        const int x = int(top.x);
        // The object's post, 32 high above its diamond, and the item behind, down to 16 below its
        // anchor, a tile up: they meet 16 to 32 above the object's cell.
        EXPECT_EQ(key(drawn.pixel(x, int(top.y) - 24)), key(colour_of(post_colour(0))));
        EXPECT_EQ(key(drawn.pixel(x, int(top.y) - 40)), key(colour_of(item_colour(0))));
        // The item in front reaches 40 up from its anchor, a tile down: over the object's post's
        // foot and the back half of its diamond.
        EXPECT_EQ(key(drawn.pixel(x, int(top.y) - 4)), key(colour_of(item_colour(1))));
        EXPECT_EQ(key(drawn.pixel(x, int(top.y) + 10)), key(colour_of(item_colour(1))));
        EXPECT_EQ(key(drawn.pixel(x, int(top.y) + 28)), key(colour_of(item_colour(1))));
        EXPECT_EQ(key(drawn.pixel(x + 20, int(top.y) + 16)), key(colour_of(diamond_colour(0))));
    }
}

std::optional<Meaning> meaning_of(const std::map<std::uint32_t, Meaning>& meanings, Color c) {
    if (c == BACKGROUND) return std::nullopt;
    const auto it = meanings.find(key(c));
    return it == meanings.end() ? Meaning{} : it->second;
}

// Every pixel of frames of overlapping objects (a cell wide, flipped, narrower, off the grid) and
// items between them picks what the frame shows there: the object, the item or the ground.
TEST_F(MapObjects, EveryPixelPicksWhatTheFrameShowsInEveryRotationAtThreeZooms) {
    engine::TileMap map = harbourside();
    std::vector<MapObject>& objects = objects_of(map);
    objects.push_back(standing_on({3, 2}, 0));
    objects.push_back(standing_on({4, 2}, 1, true));
    objects.push_back(standing_on({3, 3}, 2));
    objects.push_back(standing_on({2, 1}, THING_TILES - 1));
    MapObject off_grid = standing_on({4, 3}, 3);
    off_grid.position.x -= 9;
    off_grid.position.y += 5;
    objects.push_back(off_grid);
    const std::vector<DrawItem> items = {{"post", 2, 2, std::size_t{0}}, {"post", 4, 1, std::size_t{1}},
                                         {"post", 3, 4, std::size_t{2}}, {"post", 5, 3, std::size_t{3}}};
    std::map<std::uint32_t, Meaning> meanings;
    for (int y = 0; y < MAP_H; ++y)
        for (int x = 0; x < MAP_W; ++x) meanings[key(colour_of(cell_colour({x, y})))] = {Meaning::cell, {x, y}};
    for (std::size_t i = 0; i < items.size(); ++i) meanings[key(colour_of(item_colour(i)))] = {Meaning::item, {}, i};
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const int tile = int(objects[i].tile.gid - THINGS);  // a tile of its own
        for (const int c : {diamond_colour(tile), post_colour(tile)}) meanings[key(colour_of(c))] = {Meaning::object, {}, i};
    }
    constexpr int W = 220, H = 170;
    long objects_seen = 0, items_seen = 0;
    for (const double zoom : {1.0, 0.5, 1.5}) {
        for (int rotation = 0; rotation < 4; ++rotation) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << ", rotation " << rotation);
            View view(map, rotation, zoom, W, H);
            view.camera.scroll.y += 20 * zoom;
            const gfx::Surface drawn = view.frame(map, items);
            int wrong = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const std::optional<Meaning> shown = meaning_of(meanings, drawn.pixel(x, y));
                    const std::optional<engine::MapPicked> p = engine::pick_map(view.renderer, map, items, x, y);
                    std::optional<Meaning> picked;
                    if (p && p->item) picked = Meaning{Meaning::item, {}, p->item->item};
                    else if (p && p->object) picked = Meaning{Meaning::object, {}, *p->object};
                    else if (p && p->cell) picked = Meaning{Meaning::cell, *p->cell};
                    else if (p) picked = Meaning{};
                    if (shown && shown->kind == Meaning::object) ++objects_seen;
                    if (shown && shown->kind == Meaning::item) ++items_seen;
                    if (!same(shown, picked) && ++wrong <= 5)
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") shows " << said(shown) << " but picks "
                                      << said(picked);
                }
            EXPECT_EQ(wrong, 0);
        }
    }
    EXPECT_GT(objects_seen, 10000) << "the objects are tried";
    EXPECT_GT(items_seen, 3000) << "the items are tried";
}

}  // namespace
