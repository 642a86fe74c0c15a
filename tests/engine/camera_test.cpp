// The scroll camera: where it starts, how held keys move it frame by frame or by the second,
// and how it keeps to the map, centres on a cell and follows one.
#include "tarvelune/engine/camera.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tarvelune/engine/renderer.hpp"
#include "tarvelune/engine/tile_shape.hpp"
#include "tarvelune/graphics/draw.hpp"
#include "tarvelune/graphics/platform.hpp"
#include "tarvelune/graphics/surface.hpp"
#include "tests/support/hook_lists.hpp"

namespace {

using engine::Camera;
using engine::GridPos;
using engine::IsoCamera;
using engine::PixelRect;
using engine::ScreenPos;
namespace keys = gfx::keys;

// Holds keys without a keyboard; the real keyboard is given back after each test.
class HeldKeys : public testing::Test {
protected:
    void SetUp() override {
        gfx::set_held_key_query([this](gfx::Key key) { return held.count(key) > 0; });
    }
    void TearDown() override { gfx::set_held_key_query({}); }

    std::set<gfx::Key> held;
};

TEST(Camera, StartsAtHalfTheWidthAndAQuarterOfTheHeight) {
    struct Case {
        int width, height;
        ScreenPos scroll;
    };
    const Case cases[] = {
        {1280, 720, {640, 180}},
        {1281, 723, {640, 180}},  // whole-number division
        {-3, -5, {-2, -2}},       // rounded down, not toward zero
        {0, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        const Camera camera(c.width, c.height);
        EXPECT_EQ(camera.scroll, c.scroll) << c.width << " x " << c.height;
        EXPECT_EQ(camera.speed, 10);
    }
}

TEST(Camera, ApplyAddsTheScroll) {
    Camera camera(1280, 720);
    EXPECT_EQ(camera.apply({0, 0}), (ScreenPos{640, 180}));
    EXPECT_EQ(camera.apply({-352.5, 176.25}), (ScreenPos{287.5, 356.25}));
    camera.scroll = {-1e6, 0.5};
    EXPECT_EQ(camera.apply({10, 10}), (ScreenPos{-1e6 + 10, 10.5}));
}

TEST_F(HeldKeys, HeldKeysMoveTheScrollEveryFrame) {
    struct Case {
        std::string title;
        std::vector<gfx::Key> keys;
        int frames;
        ScreenPos scroll;
    };
    const Case cases[] = {
        {"nothing held", {}, 5, {640, 180}},
        {"right", {keys::right}, 3, {610, 180}},
        {"left", {keys::left}, 2, {660, 180}},
        {"up", {keys::up}, 1, {640, 190}},
        {"down", {keys::down}, 4, {640, 140}},
        {"left and right cancel", {keys::left, keys::right}, 3, {640, 180}},
        {"up and down cancel", {keys::up, keys::down}, 3, {640, 180}},
        {"left and up", {keys::left, keys::up}, 2, {660, 200}},
        {"all four", {keys::left, keys::right, keys::up, keys::down}, 2, {640, 180}},
        {"keys that are not bound", {keys::z, keys::q, keys::s, keys::d}, 2, {640, 180}},
    };
    for (const Case& c : cases) {
        held = {c.keys.begin(), c.keys.end()};
        Camera camera(1280, 720);
        EXPECT_EQ(camera.scrolling(), !c.keys.empty() && c.title != std::string("keys that are not bound"))
            << c.title;
        for (int frame = 0; frame < c.frames; ++frame) camera.update();
        EXPECT_EQ(camera.scroll, c.scroll) << c.title;
    }
}

TEST_F(HeldKeys, MovesBySpeedAndOnlyWhileHeld) {
    Camera camera(1280, 720, 3);
    held = {keys::right};
    camera.update();
    EXPECT_EQ(camera.scroll, (ScreenPos{637, 180}));
    held.clear();  // released before the next frame: nothing more
    camera.update();
    EXPECT_EQ(camera.scroll, (ScreenPos{637, 180}));
}

TEST_F(HeldKeys, FollowsAReplacedBindingsTable) {
    Camera camera(1280, 720);
    camera.bindings = {{"left", keys::q}, {"right", keys::d}, {"up", keys::z}, {"down", keys::s}};

    held = {keys::left, keys::up};
    camera.update();
    EXPECT_EQ(camera.scroll, (ScreenPos{640, 180})) << "the arrows are no longer bound";

    held = {keys::q, keys::s};
    camera.update();
    EXPECT_EQ(camera.scroll, (ScreenPos{650, 170}));

    // An action missing from the table is never held.
    camera.bindings.erase("left");
    held = {keys::q, keys::left};
    camera.update();
    EXPECT_EQ(camera.scroll, (ScreenPos{650, 170}));
}

TEST(Camera, DefaultBindingsAreTheArrows) {
    const engine::KeyBindings expected{
        {"left", keys::left}, {"right", keys::right}, {"up", keys::up}, {"down", keys::down}};
    EXPECT_EQ(engine::default_bindings(), expected);
}

// At sixty frames a second, a frame's time moves exactly what a frame moves, frame after frame,
// whatever the per-frame speed.
TEST_F(HeldKeys, ASixtiethOfASecondMovesExactlyOneFrame) {
    const std::vector<gfx::Key> key_sets[] = {{keys::right}, {keys::left, keys::up}, {keys::down}};
    for (const int speed : {10, 1, 3, 7, 25, -4, 99999}) {
        for (const auto& keys_held : key_sets) {
            held = {keys_held.begin(), keys_held.end()};
            Camera by_frame(1280, 720, speed);
            Camera by_time(1280, 720, speed);
            EXPECT_EQ(by_time.pixels_per_second(), speed * 60.0);
            for (int frame = 0; frame < 200; ++frame) {
                by_frame.update();
                by_time.update(1.0 / 60);
            }
            EXPECT_EQ(by_time.scroll, by_frame.scroll) << "speed " << speed;
        }
    }
    // The farm's own figures: 600 pixels a second given outright is 10 a frame too.
    held = {keys::right};
    Camera camera(1280, 720);
    camera.speed_per_second = 600;
    for (int frame = 0; frame < 3; ++frame) camera.update(1.0 / 60);
    EXPECT_EQ(camera.scroll, (ScreenPos{610, 180}));
}

TEST_F(HeldKeys, UpdateBySecondsMovesBySpeedTimesTime) {
    struct Case {
        std::string title;
        std::optional<double> per_second;
        double seconds;
        ScreenPos scroll;  // from (640, 180), Left and Up held
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"half a second at 250", 250.0, 0.5, {765, 305}},
        {"unset: 3 a frame is 180 a second", std::nullopt, 0.25, {685, 225}},
        {"a slow frame", std::nullopt, 0.1, {700, 240}},
        {"no time", 250.0, 0.0, {640, 180}},
        {"time going back", 250.0, -1.0, {640, 180}},
        {"NaN", 250.0, nan, {640, 180}},
        {"forever", 250.0, inf, {640, 180}},
    };
    held = {keys::left, keys::up};
    for (const Case& c : cases) {
        Camera camera(1280, 720, c.title == "a slow frame" ? 10 : 3);
        camera.speed_per_second = c.per_second;
        camera.update(c.seconds);
        EXPECT_EQ(camera.scroll, c.scroll) << c.title;
    }
}

TEST(Camera, ViewCentreIsHalfTheViewRoundedDown) {
    struct Case {
        int width, height;
        ScreenPos centre;
    };
    const Case cases[] = {{1280, 720, {640, 360}}, {1281, 723, {640, 361}}, {-3, -5, {-2, -3}}, {0, 1, {0, 0}}};
    for (const Case& c : cases) EXPECT_EQ(Camera(c.width, c.height).view_centre(), c.centre) << c.width;
}

TEST(Camera, BoundsKeepEveryPixelOfTheViewOverTheMap) {
    struct Case {
        std::string title;
        PixelRect map;
        ScreenPos from, to;  // the scroll before and after, for a 1280 x 720 view
    };
    const PixelRect large{-2000, -1000, 3000, 2000};
    const Case cases[] = {
        // The first pixel centre is 0 and the last 1279 (719): the map's edges stay at or past them.
        {"inside", large, {100, -200}, {100, -200}},
        {"past the left and top edges", large, {5000, 5000}, {2000, 1000}},
        {"past the right and bottom edges", large, {-9000, -9000}, {1279 - 3000, 719 - 2000}},
        {"a map just the view's size", {0, 0, 1279, 719}, {-3, 8.5}, {0, 0}},
        {"the farm, smaller than the view: centred", {-384, 0, 384, 384}, {-50, 900}, {640, 168}},
        {"wide and low: clamped across, centred down", {-2000, 0, 3000, 100}, {5000, 0}, {2000, 310}},
        {"one pixel short of the view", {0, 0, 1278, 718}, {0, 0}, {1, 1}},
    };
    for (const Case& c : cases) {
        Camera camera(1280, 720);
        camera.bounds = c.map;
        camera.scroll = c.from;
        camera.keep_in_bounds();
        EXPECT_EQ(camera.scroll, c.to) << c.title;
    }
    Camera unbounded(1280, 720);
    unbounded.scroll = {1e9, -1e9};
    unbounded.keep_in_bounds();
    EXPECT_EQ(unbounded.scroll, (ScreenPos{1e9, -1e9})) << "no bounds, no clamping";
}

// The renderer draws every cell's diamond in one colour; the hooks are given back afterwards.
class MapOnScreen : public testing::Test {
protected:
    void SetUp() override {
        gfx::set_held_key_query([this](gfx::Key key) { return held.count(key) > 0; });
        engine::on_draw([this](gfx::Surface& s, std::string_view, ScreenPos pos, const std::any&) {
            gfx::fill_polygon(s, TILE, engine::tile_diamond(pos, iso.tile_width, iso.tile_height));
            return true;
        });
    }
    void TearDown() override { gfx::set_held_key_query({}); }

    // Pixels of the tiles in the view's column x (or row y when `row`).
    int tile_pixels(bool row, int at) {
        gfx::fill(surface, {0, 0, 0});
        std::vector<engine::DrawItem> items;
        for (int x = 0; x < SIZE; ++x)
            for (int y = 0; y < SIZE; ++y) items.push_back({"tile", x, y, {}});
        renderer.render(surface, items);
        int count = 0;
        const int length = row ? surface.width() : surface.height();
        for (int k = 0; k < length; ++k) count += (row ? surface.pixel(k, at) : surface.pixel(at, k)) == TILE;
        return count;
    }

    static constexpr int SIZE = 60;
    static constexpr gfx::Color TILE{90, 160, 40};
    std::set<gfx::Key> held;
    support::EmptyHookLists hooks;
    IsoCamera iso{64, 32, SIZE};
    Camera camera{1280, 720};
    engine::IsoRenderer renderer{camera, iso};
    gfx::Surface surface = gfx::Surface::create(1280, 720);
};

// Scrolled as far as the keys go each way, the map's corner on that side stops on the view's
// edge: the one pixel of the map in that column or row. (Elsewhere along that edge a diamond map
// leaves its bounding box empty.)
TEST_F(MapOnScreen, ScrollingStopsWithTheMapsCornerOnTheViewsEdge) {
    constexpr int n = SIZE - 1;
    struct Case {
        gfx::Key key;
        GridPos corner;  // rotated: the cell whose tile holds the map's corner on that side
        bool row;        // the edge is a row (top, bottom) rather than a column
        int edge;        // of the view, on the side the map would leave
    };
    const Case cases[] = {
        {keys::left, {0, n}, false, 0},  // the map moves right: its left corner stops at column 0
        {keys::right, {n, 0}, false, 1279},
        {keys::up, {0, 0}, true, 0},
        {keys::down, {n, n}, true, 719},
    };
    for (int rotation = 0; rotation < 4; ++rotation) {
        iso.rotation = rotation;
        for (const Case& c : cases) {
            camera = Camera(1280, 720);
            camera.set_bounds(iso, SIZE, SIZE);
            // Level with the corner, so that it is on the view along that edge.
            const GridPos corner = iso.get_unrotated_coords(c.corner.x, c.corner.y);
            camera.centre_on(iso, corner.x, corner.y);
            held = {c.key};
            for (int frame = 0; frame < 400; ++frame) camera.update();
            SCOPED_TRACE(testing::Message() << "rotation " << rotation << ", edge " << c.edge);
            EXPECT_EQ(tile_pixels(c.row, c.edge), 1);
            // Ten pixels further, the edge would cut the corner's diamond 10 pixels in.
            ScreenPos further = camera.scroll;
            (c.row ? further.y : further.x) += (c.key == keys::left || c.key == keys::up) ? -10 : 10;
            camera.scroll = further;
            EXPECT_EQ(tile_pixels(c.row, c.edge), c.row ? 41 : 11);
        }
    }
}

TEST(Camera, CentresOnACellsTileCentre) {
    for (int rotation = 0; rotation < 4; ++rotation) {
        const IsoCamera iso{64, 32, 12, rotation};
        for (const GridPos cell : {GridPos{0, 0}, GridPos{5, 5}, GridPos{11, 3}, GridPos{-20, 40}}) {
            Camera camera(1280, 720);
            camera.centre_on(iso, cell.x, cell.y);
            EXPECT_EQ(camera.apply(iso.tile_centre(cell.x, cell.y)), (ScreenPos{640, 360}))
                << "rotation " << rotation << ", cell (" << cell.x << ", " << cell.y << ")";
        }
    }
    // Odd tiles: the centre is on a half pixel, and so is the scroll.
    const IsoCamera odd{63, 31};
    Camera camera(1280, 720);
    camera.centre_on(odd, 1, 0);
    EXPECT_EQ(camera.scroll, (ScreenPos{640 - 31.5, 360 - 31.0}));
}

TEST(Camera, CentringNearTheMapsEdgeStopsAtTheBounds) {
    const IsoCamera iso{64, 32, 60};
    Camera camera(1280, 720);
    camera.set_bounds(iso, 60, 60);
    camera.centre_on(iso, 0, 0);  // the map's top corner cannot come down to the middle
    const PixelRect map = *camera.bounds;
    EXPECT_EQ(camera.scroll.y, -map.top) << "the map's top on the view's first row";
    EXPECT_EQ(camera.scroll.x, 640) << "across, the map is wide enough to centre the cell";
}

// A window of another size: the map point at the view's centre stays there, and near the map's
// edge the bounds still hold for the new size.
TEST(Camera, ResizedTheCentreKeepsItsPointAndTheBoundsHold) {
    const IsoCamera iso{64, 32, 60};
    struct Case {
        int width, height;
    };
    for (const Case c : {Case{640, 400}, Case{1920, 1080}, Case{1281, 721}, Case{0, -5}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Camera camera(1280, 720);
        camera.set_bounds(iso, 60, 60);
        camera.centre_on(iso, 30, 30);
        const ScreenPos centre = iso.tile_centre(30, 30);
        camera.resize(c.width, c.height);
        EXPECT_EQ(camera.width, std::max(c.width, 1));
        EXPECT_EQ(camera.height, std::max(c.height, 1));
        EXPECT_EQ(camera.apply(centre), camera.view_centre());

        if (c.height < 100) continue;  // a view of a pixel or so can centre even the corner tile
        camera.centre_on(iso, 0, 0);  // at the map's top corner the bounds win
        const PixelRect map = *camera.bounds;
        EXPECT_EQ(camera.scroll.y, -map.top) << "the map's top on the view's first row";
    }
}

// Each update brings the followed cell's tile centre back into the dead zone by the least move;
// with no dead zone it stays centred, keys or not.
TEST_F(HeldKeys, FollowsACellWithinItsDeadZone) {
    IsoCamera iso{64, 32};
    GridPos player{5, 5};
    Camera camera(1280, 720);
    camera.follow(iso, player);
    EXPECT_TRUE(camera.following());
    const auto on_screen = [&] { return camera.apply(iso.tile_centre(player.x, player.y)); };
    EXPECT_EQ(on_screen(), (ScreenPos{640, 360})) << "at once";

    struct Step {
        std::string title;
        GridPos cell;
        std::vector<gfx::Key> keys;
        double dead_width, dead_height;
        ScreenPos seen;  // where the cell's tile centre is after the update
    };
    const Step steps[] = {
        {"walks a cell", {6, 5}, {}, 0, 0, {640, 360}},
        {"keys do nothing while centred", {6, 5}, {keys::left, keys::up}, 0, 0, {640, 360}},
        {"a dead zone lets a step go", {7, 5}, {}, 200, 100, {672, 376}},
        {"a second step still inside", {8, 5}, {}, 200, 100, {704, 392}},
        {"a third still inside, near the corner", {9, 5}, {}, 200, 100, {736, 408}},
        {"a fourth leaves it: held on its edge", {10, 5}, {}, 200, 100, {740, 410}},
        {"keys pan within the zone", {10, 5}, {keys::right}, 200, 100, {730, 410}},
        {"and no further than its edge", {10, 5}, {keys::up}, 200, 100, {730, 410}},
        {"turning the view", {10, 5}, {}, 0, 0, {640, 360}},
    };
    for (const Step& s : steps) {
        player = s.cell;
        held = {s.keys.begin(), s.keys.end()};
        camera.dead_zone_width = s.dead_width;
        camera.dead_zone_height = s.dead_height;
        if (s.title == "turning the view") iso.rotate(1);
        camera.update();
        EXPECT_EQ(on_screen(), s.seen) << s.title;
    }

    camera.stop_following();
    EXPECT_FALSE(camera.following());
    const ScreenPos before = camera.scroll;
    player = {0, 0};
    held.clear();
    camera.update(1.0 / 60);
    EXPECT_EQ(camera.scroll, before) << "nothing followed any more";
}

// Following a cell to the map's corner: the bounds win, the cell stays on the view.
TEST(Camera, FollowingKeepsToTheBounds) {
    for (int rotation = 0; rotation < 4; ++rotation) {
        const IsoCamera iso{64, 32, 60, rotation};
        for (const GridPos corner : {GridPos{0, 0}, GridPos{59, 0}, GridPos{0, 59}, GridPos{59, 59}}) {
            GridPos cell = corner;
            Camera camera(1280, 720);
            camera.set_bounds(iso, 60, 60);
            camera.follow(iso, cell);
            camera.update();
            const PixelRect map = *camera.bounds;
            const ScreenPos seen = camera.apply(iso.tile_centre(cell.x, cell.y));
            SCOPED_TRACE(testing::Message() << "rotation " << rotation << ", cell (" << cell.x << ", " << cell.y << ")");
            EXPECT_LE(map.left + camera.scroll.x, 0);
            EXPECT_GE(map.right + camera.scroll.x, 1279);
            EXPECT_LE(map.top + camera.scroll.y, 0);
            EXPECT_GE(map.bottom + camera.scroll.y, 719);
            EXPECT_TRUE(seen.x >= 0 && seen.x <= 1279 && seen.y >= 0 && seen.y <= 719);
        }
    }
}

}  // namespace
