// Picking a tile map's frame, held against every pixel it draws: cells raised by the heights a
// game sets, by a tile's elevation and by an upper layer's, with their sides; tall tiles whose
// transparent parts show what lies behind; a game's items (a house, characters between cells, a
// flat marker) among the cells; in all four rotations and at three zooms. Every cell's tile and
// sides and every item are drawn in colours of their own, so each pixel says what shows there.
#include "tarvelune/engine/map_picking.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "tarvelune/engine/map_elevation.hpp"
#include "tarvelune/engine/renderer.hpp"
#include "tarvelune/engine/tile_shape.hpp"
#include "tarvelune/graphics/draw.hpp"
#include "tarvelune/graphics/image.hpp"
#include "tarvelune/graphics/surface.hpp"
#include "tests/support/hook_lists.hpp"
#include "tests/support/surface_pixels.hpp"

namespace {

using engine::DrawItem;
using engine::GridPos;
using engine::IsoCamera;
using engine::MapPicked;
using engine::ScreenPos;
using engine::WorldBox;
using gfx::Color;

constexpr Color BACKGROUND{0, 0, 0};
constexpr int MAP = 8;
constexpr int TILES = 2 * MAP * MAP;  // one for each cell of each of the two layers

Color colour_of(int n) {
    const auto v = std::uint32_t(n + 1) * 2654435761u;
    return {std::uint8_t(v >> 24 | 1), std::uint8_t(v >> 16), std::uint8_t(v >> 8)};
}
std::uint32_t key(Color c) { return std::uint32_t(c.r) << 16 | c.g << 8 | c.b; }

// What a colour stands for.
struct Meaning {
    int layer = -1;  // 0 ground, 1 upper, -1 an item
    GridPos cell;
    std::size_t item = 0;
};

struct Town {
    engine::TileMap map;
    std::vector<WorldBox> boxes;
    std::vector<DrawItem> items;
    std::map<std::uint32_t, Meaning> meaning;

    Town() {
        boxes.reserve(16);
        map.width = MAP;
        map.height = MAP;
        map.tile_width = 64;
        map.tile_height = 32;
        // Tiles 64 × 48 standing on their cells: a diamond in the lower 32 rows, and for every
        // third tile a post above it, with nothing beside the post.
        constexpr int TW = 64, TH = 48;
        std::vector<gfx::Rgba> atlas(std::size_t(TILES) * TW * TH, gfx::Rgba{0, 0, 0, 0});
        for (int t = 0; t < TILES; ++t) {
            const Color c = colour_of(t);
            for (int py = 0; py < TH; ++py)
                for (int px = 0; px < TW; ++px) {
                    const bool diamond = py >= 16 && std::abs(px - 31.5) / 32 + std::abs(py - 31.5) / 16 <= 1.0;
                    const bool post = t % 3 == 0 && py < 24 && px >= 28 && px < 36;
                    if (diamond || post) atlas[(std::size_t(py) * TILES + t) * TW + px] = {c.r, c.g, c.b, 255};
                }
            meaning[key(c)] = {t / (MAP * MAP), {(t % (MAP * MAP)) % MAP, (t % (MAP * MAP)) / MAP}};
        }
        engine::Tileset set;
        set.first_gid = 1;
        set.tile_width = TW;
        set.tile_height = TH;
        set.tile_count = TILES;
        set.columns = TILES;
        set.image = std::make_shared<const gfx::Image>(gfx::Image::from_pixels(TILES * TW, TH, atlas));
        // Tiles 0 to 7 (the first row of the ground) raise their cells by a level.
        for (std::uint32_t id = 0; id < MAP; ++id) {
            engine::TileData data;
            data.id = id;
            data.properties.set(engine::ELEVATION_PROPERTY, std::int64_t{1});
            set.tiles.push_back(std::move(data));
        }
        map.tilesets.push_back(std::move(set));
        engine::Layer& ground = map.add_tile_layer("ground");
        for (int y = 0; y < MAP; ++y)
            for (int x = 0; x < MAP; ++x) ground.tiles()->set_cell(x, y, {std::uint32_t(y * MAP + x + 1)});
        engine::Layer& upper = map.add_tile_layer("upper");
        upper.properties.set(engine::ELEVATION_PROPERTY, 1.5);
        for (const auto& [x, y] : {std::pair{5, 5}, {6, 5}, {5, 6}, {1, 6}})
            upper.tiles()->set_cell(x, y, {std::uint32_t(MAP * MAP + y * MAP + x + 1)});
        // A hill the game raises.
        for (const auto& [x, y, level] : {std::tuple{2, 3, 2.0}, {3, 3, 3.0}, {2, 4, 1.0}, {3, 4, 2.0}, {6, 2, 2.0}})
            map.heights.set(x, y, level);
        add("house", 4, 1, WorldBox{.w = 2, .h = 1, .elevation = 1, .height = 1.5});
        add("walker", 4, 4, WorldBox{.w = 0.5, .h = 0.5, .x = 0.3, .y = 0.6, .height = 1.5});
        add("walker", 3, 3, WorldBox{.w = 0.5, .h = 0.5, .x = 0.25, .y = 0.25, .elevation = 3, .height = 1.5});
        add("walker", 6, 6, WorldBox{.w = 0.5, .h = 0.5, .x = 0.6, .y = 0.6, .height = 1.5});
        add("flag", 0, 0, std::nullopt);
    }

    void add(std::string kind, int x, int y, std::optional<WorldBox> box) {
        const WorldBox* b = nullptr;
        if (box) {
            boxes.push_back(*box);
            b = &boxes.back();
        }
        meaning[key(colour_of(1000 + int(items.size())))] = {-1, {x, y}, items.size()};
        items.push_back({std::move(kind), x, y, items.size(), b});
    }

    // The sides of raised cells, each in a colour of its own cell's.
    Color side_colour(const engine::RaisedCell& c, bool left) const {
        const int layer = c.layer == map.find_layer("upper") ? 1 : 0;
        const int n = 2000 + ((layer * MAP + c.cell.y) * MAP + c.cell.x) * 2 + (left ? 0 : 1);
        return colour_of(n);
    }
};

Town* _town = nullptr;

bool draw(gfx::Surface& s, std::string_view kind, ScreenPos a, const std::any& data) {
    const IsoCamera& iso = *engine::drawing_projection();
    const std::size_t n = std::any_cast<std::size_t>(data);
    const Color c = colour_of(1000 + int(n));
    if (kind == "flag") {
        gfx::fill_rect(s, c, int(a.x) - 2, int(a.y) - 20, 5, 20);
        return true;
    }
    gfx::fill_polygon(s, c, engine::box_outline(a, *engine::drawing_item()->box, iso));
    return true;
}

std::optional<Meaning> meaning_of(const Town& town, Color c) {
    if (c == BACKGROUND) return std::nullopt;
    const auto it = town.meaning.find(key(c));
    if (it == town.meaning.end()) return Meaning{-2, {}, 0};
    return it->second;
}

std::string said(const std::optional<Meaning>& m) {
    if (!m) return "nothing";
    std::ostringstream out;
    if (m->layer == -2) out << "a colour of nothing";
    else if (m->layer == -1) out << "item " << m->item;
    else out << (m->layer ? "upper" : "ground") << " cell (" << m->cell.x << ", " << m->cell.y << ")";
    return out.str();
}

std::optional<Meaning> meaning_of(const Town& town, const std::optional<MapPicked>& p) {
    if (!p) return std::nullopt;
    if (p->item) return Meaning{-1, p->item->cell, p->item->item};
    if (!p->cell) return Meaning{-2, {}, 0};
    return Meaning{p->layer == town.map.find_layer("upper") ? 1 : 0, *p->cell};
}

bool same(const std::optional<Meaning>& a, const std::optional<Meaning>& b) {
    if (!a || !b) return !a && !b;
    if (a->layer != b->layer) return false;
    return a->layer == -1 ? a->item == b->item : a->cell == b->cell;
}

class MapPicking : public testing::Test {
protected:
    void SetUp() override { engine::on_draw(draw); }
    void TearDown() override { _town = nullptr; }
    support::EmptyHookLists hooks;
};

TEST_F(MapPicking, EveryPixelPicksWhatTheMapsFrameShowsInEveryRotationAtThreeZooms) {
    Town town;
    _town = &town;
    constexpr int W = 180, H = 130;
    long sides = 0, items_seen = 0, posts = 0;
    for (const double zoom : {1.0, 0.5, 1.5}) {
        for (int rotation = 0; rotation < 4; ++rotation) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << ", rotation " << rotation);
            IsoCamera iso{64, 32, MAP, rotation, 0, 0, zoom};
            engine::Camera camera(W, H);
            camera.centre_on(iso, 4, 4);
            camera.scroll.y += 30 * zoom;
            engine::IsoRenderer renderer(camera, iso);
            renderer.margin = {48, 96, 48, 48};
            renderer.ground_sides = [&town](gfx::Surface& s, ScreenPos top, const IsoCamera& i, const engine::RaisedCell& c) {
                engine::draw_ground_sides(s, top, i, c.drops, town.side_colour(c, true), town.side_colour(c, false));
            };
            // The side colours name their cells too.
            for (int layer = 0; layer < 2; ++layer)
                for (int y = 0; y < MAP; ++y)
                    for (int x = 0; x < MAP; ++x)
                        for (int left = 0; left < 2; ++left)
                            town.meaning[key(colour_of(2000 + ((layer * MAP + y) * MAP + x) * 2 + (left ? 0 : 1)))] = {layer, {x, y}};
            gfx::Surface surface = gfx::Surface::create(W, H);
            renderer.render_frame(surface, BACKGROUND, town.map, town.items);
            engine::IsoRenderer bare_renderer(camera, iso);
            bare_renderer.margin = renderer.margin;
            bare_renderer.ground_sides = renderer.ground_sides;
            gfx::Surface bare = gfx::Surface::create(W, H);
            bare_renderer.render_frame(bare, BACKGROUND, town.map, std::span<const DrawItem>());
            int wrong = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const std::optional<Meaning> shown = meaning_of(town, surface.pixel(x, y));
                    const std::optional<Meaning> picked = meaning_of(town, engine::pick_map(renderer, town.map, town.items, x, y));
                    if (shown && shown->layer == -1) ++items_seen;
                    if (shown && shown->layer >= 0 && key(surface.pixel(x, y)) != key(colour_of(shown->layer * MAP * MAP + shown->cell.y * MAP + shown->cell.x)))
                        ++sides;
                    if (!same(shown, picked) && ++wrong <= 5)
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") shows " << said(shown) << " but picks " << said(picked);
                    // The ground's cell, at one zoom: the drawing is the same code.
                    if (zoom != 1.0) continue;
                    const std::optional<Meaning> ground = meaning_of(town, bare.pixel(x, y));
                    const std::optional<Meaning> cell = meaning_of(town, engine::pick_map_cell(renderer, town.map, x, y));
                    if (!same(ground, cell) && ++wrong <= 5)
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") has the ground of " << said(ground)
                                      << " but picks the ground of " << said(cell);
                    // The ground of the cells whose tiles have a post, drawn above their diamonds.
                    if (ground && ground->layer == 0 && (ground->cell.y * MAP + ground->cell.x) % 3 == 0) ++posts;
                }
            EXPECT_EQ(wrong, 0);
        }
    }
    EXPECT_GT(sides, 1000) << "the sides of raised cells are tried";
    EXPECT_GT(items_seen, 1000) << "the items are tried";
    EXPECT_GT(posts, 1000);
}

// A map whose cells stand at levels, its walkers between cells, is moved on a scroll as one
// without is, and shows what a whole redraw shows.
TEST_F(MapPicking, AMapWithLevelsIsMovedOnAScrollAsAWholeRedraw) {
    Town town;
    _town = &town;
    IsoCamera iso{64, 32, MAP};
    engine::Camera camera(260, 200);
    engine::IsoRenderer renderer(camera, iso);
    gfx::Surface surface = gfx::Surface::create(260, 200);
    renderer.render_frame(surface, BACKGROUND, town.map, town.items);
    for (const ScreenPos step : {ScreenPos{10, 0}, ScreenPos{-7, 13}, ScreenPos{0, -21}}) {
        camera.scroll.x += step.x;
        camera.scroll.y += step.y;
        renderer.render_frame(surface, BACKGROUND, town.map, town.items);
        EXPECT_EQ(renderer.last_frame(), engine::FrameWork::moved);
        engine::IsoRenderer fresh(camera, iso);
        gfx::Surface expected = gfx::Surface::create(260, 200);
        fresh.render_frame(expected, BACKGROUND, town.map, town.items);
        EXPECT_EQ(support::first_differing_row(surface, expected), -1) << "step (" << step.x << ", " << step.y << ")";
    }
    engine::TileMap flat = town.map;
    flat.heights = {};
    flat.layers.pop_back();
    flat.tilesets[0].tiles.clear();
    renderer.render_frame(surface, BACKGROUND, flat, std::span<const DrawItem>());
    camera.scroll.x += 10;
    renderer.render_frame(surface, BACKGROUND, flat, std::span<const DrawItem>());
    EXPECT_EQ(renderer.last_frame(), engine::FrameWork::moved);
}

}  // namespace
