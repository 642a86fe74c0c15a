// Scrolls of a tile map on raised ground, with items in boxes among its cells: the picture is
// moved and the uncovered strips drawn in the whole view's order, and every frame shows the
// pixels of a whole redraw at the same scroll, in both pixel layouts, every turn of the view and
// at zoom 1, 0.5 and 0.3 (where tiles, levels and boxes put anchors between pixels); a walk that
// the view follows is moved and drawn where it changed at once.
// The map is larger than the view, so that the strips cut through hills, houses and walkers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "tarvelune/engine/map_drawing.hpp"
#include "tarvelune/engine/map_elevation.hpp"
#include "tarvelune/engine/tile_shape.hpp"
#include "tarvelune/graphics/draw.hpp"
#include "tarvelune/graphics/image.hpp"
#include "tests/support/hook_lists.hpp"
#include "tests/support/surface_pixels.hpp"

namespace {

using engine::DrawItem;
using engine::FrameWork;
using engine::ScreenPos;
using engine::WorldBox;

constexpr int MAP = 16;
constexpr int TILES = 6;
constexpr gfx::Color BACKGROUND{10, 20, 30};

// Tiles of 64 × 48 standing on their cells: a diamond in the lower 32 rows, each tile its own
// colour, and on every third a post above the diamond, which a nearer raised cell can hide.
std::shared_ptr<const gfx::Image> tile_atlas() {
    constexpr int TW = 64, TH = 48;
    std::vector<gfx::Rgba> pixels(std::size_t(TILES) * TW * TH, gfx::Rgba{0, 0, 0, 0});
    for (int t = 0; t < TILES; ++t)
        for (int y = 0; y < TH; ++y)
            for (int x = 0; x < TW; ++x) {
                const bool diamond = y >= 16 && std::abs(x - 31.5) / 32 + std::abs(y - 31.5) / 16 <= 1.0;
                const bool post = t % 3 == 0 && y < 24 && x >= 20 && x < 44;
                if (diamond || post)
                    pixels[std::size_t(y) * TILES * TW + std::size_t(t) * TW + std::size_t(x)] =
                        gfx::Rgba{std::uint8_t(40 + 35 * t), std::uint8_t(200 - 25 * t), std::uint8_t(post ? 250 : 90), 255};
            }
    return std::make_shared<const gfx::Image>(gfx::Image::from_pixels(TILES * TW, TH, pixels));
}

// A 16 × 16 map of hills up to four levels (some cells half a level up), its ground the layer
// of items, tile 0 animated into tile 1 and back, and a layer above standing 1.5 levels up on a
// few cells.
engine::TileMap hills() {
    engine::TileMap map;
    map.width = MAP;
    map.height = MAP;
    map.tile_width = 64;
    map.tile_height = 32;
    engine::Tileset set;
    set.first_gid = 1;
    set.tile_width = 64;
    set.tile_height = 48;
    set.columns = TILES;
    set.tile_count = TILES;
    set.image = tile_atlas();
    engine::TileData animated;
    animated.id = 0;
    animated.animation = {{0, 90}, {1, 60}};
    set.tiles.push_back(animated);
    map.tilesets.push_back(set);
    engine::Layer& ground = map.add_tile_layer("ground");
    ground.properties.set(engine::ITEMS_PROPERTY, true);
    for (int y = 0; y < MAP; ++y)
        for (int x = 0; x < MAP; ++x) {
            ground.tiles()->set_cell(x, y, {std::uint32_t(1 + (x * 7 + y * 3) % TILES)});
            const double level = std::round(1.5 + 1.5 * std::sin(x * 0.7) * std::cos(y * 0.5)) + ((x * y) % 7 == 3 ? 0.5 : 0);
            map.heights.set(x, y, level);
        }
    engine::Layer& upper = map.add_tile_layer("upper");
    upper.properties.set(engine::ELEVATION_PROPERTY, 1.5);
    for (const auto& [x, y] : {std::pair{5, 5}, {6, 5}, {5, 6}, {11, 3}, {2, 12}})
        upper.tiles()->set_cell(x, y, {std::uint32_t(4)});
    return map;
}

// Houses fill their boxes' outlines; walkers are translucent, so a pixel drawn twice shows;
// flags stand on their cells' centres.
bool draw_thing(gfx::Surface& surface, std::string_view kind, ScreenPos pos, const std::any&) {
    const engine::IsoCamera& iso = *engine::drawing_projection();
    const DrawItem& item = *engine::drawing_item();
    if (kind == "house") {
        gfx::fill_polygon(surface, gfx::Color{220, 120, 40}, engine::box_outline(pos, *item.box, iso));
        return true;
    }
    if (kind == "walker") {
        // A sprite, as a game draws one: wider and taller than its box, so that it overlaps
        // what stands beside its box.
        gfx::fill_polygon(surface, gfx::Rgba{250, 40, 200, 140}, engine::box_outline(pos, *item.box, iso));
        gfx::fill_rect(surface, gfx::Rgba{40, 250, 250, 140}, int(std::floor(pos.x - 14 * iso.zoom)),
                       int(std::floor(pos.y - 44 * iso.zoom)), int(28 * iso.zoom), int(52 * iso.zoom));
        return true;
    }
    if (kind == "flag") {
        gfx::fill_rect(surface, gfx::Rgba{255, 255, 255, 160}, int(std::floor(pos.x)) - 2,
                       int(std::floor(pos.y - 20 * iso.zoom)), 5, int(20 * iso.zoom));
        return true;
    }
    return false;
}

class RaisedScroll : public testing::TestWithParam<std::tuple<gfx::PixelLayout, double>> {
protected:
    void SetUp() override {
        engine::on_draw(draw_thing);
        iso.zoom = std::get<1>(GetParam());
        iso.highest = 6;
        boxes.reserve(16);
        const auto add = [&](std::string kind, int x, int y, std::optional<WorldBox> box) {
            const WorldBox* b = nullptr;
            if (box) {
                boxes.push_back(*box);
                b = &boxes.back();
            }
            items.push_back({std::move(kind), x, y, {}, b});
        };
        const auto level = [&](int x, int y) { return map.heights.at(x, y); };
        add("house", 3, 3, WorldBox{.w = 2, .h = 1, .elevation = level(3, 3), .height = 1.5});
        add("house", 9, 8, WorldBox{.w = 1, .h = 2, .elevation = level(9, 8), .height = 2});
        add("walker", 7, 7, WorldBox{.w = 0.5, .h = 0.5, .x = 0.25, .y = 0.25, .elevation = level(7, 7), .height = 1.5});
        add("walker", 12, 4, WorldBox{.w = 0.5, .h = 0.5, .x = 0.5, .y = 0.5, .elevation = level(12, 4), .height = 1.5});
        add("walker", 4, 11, WorldBox{.w = 0.5, .h = 0.5, .x = 0.75, .y = 0.25, .elevation = 4, .height = 1});
        for (int k = 0; k < 6; ++k) add("flag", (k * 5) % MAP, (k * 3 + 2) % MAP, std::nullopt);
        camera.centre_on(iso, MAP / 2, MAP / 2);
        camera.scroll = {std::floor(camera.scroll.x), std::floor(camera.scroll.y)};
    }

    // Whether a scroll moves the picture: where the tiles' halves and a level are whole pixels,
    // as at zoom 1 and 0.5; at 0.3 the sides of raised cells are drawn whole.
    bool moves() const { return iso.zoom != 0.3; }

    // Draws the frame and checks it against a fresh renderer's whole frame, and that its notes
    // hold every pixel that changed; returns what the frame did.
    FrameWork frame(std::int64_t time_ms, const std::string& what) {
        const gfx::Surface before = surface.copy(surface.bounds());
        surface.changes_shown();
        renderer.render_frame(surface, BACKGROUND, map, items, time_ms);
        engine::IsoRenderer fresh{camera, iso};
        fresh.render_frame(expected, BACKGROUND, map, items, time_ms);
        EXPECT_EQ(support::first_differing_row(surface, expected), -1) << what;
        const auto unnoted = support::unnoted_change(before, surface);
        EXPECT_FALSE(unnoted) << what << ": pixel (" << unnoted->first << ", " << unnoted->second
                              << ") changed outside the notes";
        return renderer.last_frame();
    }

    support::EmptyHookLists hooks;
    engine::TileMap map = hills();
    engine::IsoCamera iso = engine::map_projection(map);
    engine::Camera camera{320, 240};
    engine::IsoRenderer renderer{camera, iso};
    std::vector<WorldBox> boxes;
    std::vector<DrawItem> items;
    gfx::Surface surface = gfx::Surface::create(320, 240, std::get<0>(GetParam()));
    gfx::Surface expected = gfx::Surface::create(320, 240, std::get<0>(GetParam()));
};

// Random scrolls of up to 60 pixels each way, alone or with an animation step, in every turn of
// the view: each is moved, and shows what a whole redraw shows.
TEST_P(RaisedScroll, AScrollMovesThePictureAndDrawsTheStripsAsAWholeFrame) {
    std::int64_t time_ms = 0;
    ASSERT_EQ(frame(time_ms, "first"), FrameWork::whole);
    std::mt19937 random(7);
    int moved = 0;
    for (int step = 0; step < 120; ++step) {
        const std::string what = "step " + std::to_string(step) + ", rotation " + std::to_string(iso.rotation);
        if (step % 30 == 29) {
            iso.rotate(1);
            EXPECT_EQ(frame(time_ms, what), FrameWork::whole) << what;
            continue;
        }
        const int dx = int(random() % 121) - 60, dy = int(random() % 121) - 60;
        if (random() % 3 == 0) time_ms += random() % 100;
        camera.scroll.x += dx;
        camera.scroll.y += dy;
        const FrameWork work = frame(time_ms, what);
        if (dx != 0 || dy != 0) {
            EXPECT_EQ(work, moves() ? FrameWork::moved : FrameWork::whole) << what;
            moved += work == FrameWork::moved;
        }
    }
    if (moves()) {
        EXPECT_GT(moved, 100);
    }
}

// A walker crosses the hills a step at a time, now a cell, now half a cell within its box, up
// and down their levels, and the view follows it: each frame scrolls by the walker's step on the
// screen and names the walker as changed, and is moved, not drawn whole.
TEST_P(RaisedScroll, AWalkTheViewFollowsIsMovedAndDrawnWhereItChanged) {
    ASSERT_EQ(frame(0, "first"), FrameWork::whole);
    std::mt19937 random(11);
    DrawItem& walker = items[2];
    WorldBox& box = boxes[2];
    for (int step = 0; step < 80; ++step) {
        const std::string what = "step " + std::to_string(step) + ", rotation " + std::to_string(iso.rotation);
        if (step % 20 == 19) {
            iso.rotate(1);
            EXPECT_EQ(frame(0, what), FrameWork::whole) << what;
            continue;
        }
        renderer.mark_changed(walker);
        const ScreenPos from = iso.to_screen(walker.gx, walker.gy, box);
        if (random() % 2) {
            box.x = box.x == 0.25 ? 0.5 : 0.25;
        } else {
            walker.gx = std::clamp(walker.gx + int(random() % 3) - 1, 1, MAP - 2);
            walker.gy = std::clamp(walker.gy + int(random() % 3) - 1, 1, MAP - 2);
        }
        box.elevation = map.heights.at(walker.gx, walker.gy);
        const ScreenPos to = iso.to_screen(walker.gx, walker.gy, box);
        const ScreenPos drawn = camera.drawn_scroll();
        camera.scroll.x -= to.x - from.x;
        camera.scroll.y -= to.y - from.y;
        renderer.mark_changed(walker);
        const FrameWork work = frame(0, what);
        // The picture is drawn at the scroll rounded to whole pixels: a step that rounds to none
        // draws only the walker's areas again.
        EXPECT_EQ(work, camera.drawn_scroll() == drawn ? FrameWork::changed
                        : moves()                       ? FrameWork::moved
                                                        : FrameWork::whole)
            << what;
    }
}

INSTANTIATE_TEST_SUITE_P(LayoutsAndZooms, RaisedScroll,
                         testing::Combine(testing::Values(gfx::PixelLayout::rgb888, gfx::PixelLayout::rgb565),
                                          testing::Values(1.0, 0.5, 0.3)),
                         [](const testing::TestParamInfo<std::tuple<gfx::PixelLayout, double>>& info) {
                             return std::string(std::get<0>(info.param) == gfx::PixelLayout::rgb888 ? "rgb888" : "rgb565") +
                                    (std::get<1>(info.param) == 1.0   ? "_zoom_1"
                                     : std::get<1>(info.param) == 0.5 ? "_zoom_half"
                                                                      : "_zoom_0_3");
                         });

}  // namespace
