// The bench scene that bench/measure_scene.sh measures, held to what the measurement counts on:
// its town is the one it says (64 x 64 cells, hills of two levels, 500 objects on open ground,
// animated water in the opening view), and the real binary in a real window does what the
// measurement makes it do: the water moves while nothing is held, the held arrows scroll the view
// with the line of text standing still over it, W A S D walk the walker, the wheel zooms out,
// Escape quits with status 0 and nothing said.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include <tarvelune/engine/camera.hpp>
#include <tarvelune/engine/map_drawing.hpp>
#include <tarvelune/engine/map_elevation.hpp>
#include <tarvelune/engine/tile_map.hpp>
#include <tarvelune/maps/tiled.hpp>

#include "tests/e2e/keyboard.hpp"
#include "tests/e2e/pointer.hpp"
#include "tests/e2e/x11_client.hpp"
#include "tests/support/game_process.hpp"

#ifndef TARVELUNE_SCENE
#error "TARVELUNE_SCENE must name the bench scene's binary"
#endif
#ifndef TARVELUNE_SCENE_MAP
#error "TARVELUNE_SCENE_MAP must name the map the build wrote beside it"
#endif

namespace e2e {
namespace {

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;
constexpr engine::GridPos START{34, 33};  // the walker's cell, which the view opens centred on
constexpr Rgb COAT{30, 70, 140};          // the walker's coat, the harbour keeper's
constexpr Rgb TEXT{255, 236, 190};        // the line over the town
constexpr int LINE_HEIGHT = 40;           // the band at the top the line stands in

// Global ids of harbour.tsx, the scene's first tileset.
constexpr std::uint32_t WATER = 5;

std::uint32_t ground_gid(const engine::TileMap& map, int x, int y) {
    return map.find_layer("ground")->tiles()->cell(x, y).gid;
}

// The town the bench measures: anything else and its figures are of another scene.
TEST(SceneTown, IsSixtyFourSquareWithHillsWaterAndFiveHundredObjectsOnOpenGround) {
    const engine::TileMap map = maps::load_tiled(TARVELUNE_SCENE_MAP);
    ASSERT_EQ(map.width, 64);
    ASSERT_EQ(map.height, 64);
    EXPECT_EQ(engine::elevation_range(map), (engine::ElevationRange{0, 2}));

    const engine::Layer* town = engine::items_layer(map);
    ASSERT_NE(town, nullptr) << "no layer for the walker";
    ASSERT_NE(town->objects(), nullptr);
    const std::vector<engine::MapObject>& objects = town->objects()->objects;
    EXPECT_EQ(objects.size(), 500u);
    std::set<std::pair<int, int>> taken;
    const engine::Layer& ground = *map.find_layer("ground");
    for (const engine::MapObject& object : objects) {
        // A tile object stands on the cell whose bottom vertex it is placed at.
        const int x = int(std::floor(object.position.x / map.tile_height - 0.5));
        const int y = int(std::floor(object.position.y / map.tile_height - 0.5));
        ASSERT_TRUE(x >= 0 && x < 64 && y >= 0 && y < 64) << object.name << " off the map";
        EXPECT_NE(ground_gid(map, x, y), WATER) << object.name << " in the water at " << x << ", " << y;
        EXPECT_EQ(engine::cell_elevation(map, ground, x, y), 0) << object.name << " on a hill at " << x << ", " << y;
        EXPECT_TRUE(taken.insert({x, y}).second) << "two objects on " << x << ", " << y;
        EXPECT_FALSE(std::abs(x - START.x) <= 1 && std::abs(y - START.y) <= 1) << object.name << " on the walker's way";
    }

    // The opening view shows water, and the water moves: the scene at rest is not still.
    engine::IsoCamera iso = engine::map_projection(map);
    engine::Camera camera{WIDTH, HEIGHT};
    camera.centre_on(iso, START.x, START.y);
    int water_in_view = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const engine::ScreenPos at = camera.apply(iso.tile_centre(x, y));
            if (ground_gid(map, x, y) == WATER && at.x >= 0 && at.x < WIDTH && at.y >= 0 && at.y < HEIGHT) ++water_in_view;
        }
    EXPECT_GT(water_in_view, 50);
    EXPECT_TRUE(engine::next_animation_change(map, 0).has_value());
}

class Scene : public testing::Test {
protected:
    static constexpr std::chrono::milliseconds PATIENCE{10'000};

    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "DISPLAY is not set: run under xvfb-run";
        x11 = std::make_unique<X11Client>();
        game = std::make_unique<GameProcess>(dir, GameOptions{.program = TARVELUNE_SCENE});
        const auto found = x11->find_window("Scene", PATIENCE, game->pid());
        ASSERT_TRUE(found) << "no window titled \"Scene\" (the scene is " << (game->running() ? "running" : "gone")
                           << ")";
        window = *found;
        x11->focus(window, {WIDTH - 5, HEIGHT - 5});
        ASSERT_TRUE(wait_until([&] { return coat().has_value() && text().has_value(); }))
            << "no walker or no line of text on the window";
    }

    void TearDown() override {
        if (HasFailure() && game) std::cout << "[the scene's stderr]\n" << game->err() << '\n';
    }

    bool wait_until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // Below the line of text, where the walker is.
    std::optional<Box> coat() { return x11->capture(window, 0, LINE_HEIGHT, WIDTH, HEIGHT - LINE_HEIGHT).find(COAT); }
    std::optional<Box> text() { return x11->capture(window, 0, 0, WIDTH, LINE_HEIGHT).find(TEXT); }

    // Holds `key` until `moved` says the walker's coat has gone where it should.
    testing::AssertionResult hold_until(const std::string& key, const std::function<bool(Box)>& moved) {
        HeldKey held(key);
        std::optional<Box> seen;
        if (wait_until([&] { return (seen = coat()) && moved(*seen); })) return testing::AssertionSuccess();
        testing::AssertionResult failure = testing::AssertionFailure() << "holding " << key << " left the walker ";
        if (seen) return failure << "at " << *seen;
        return failure << "nowhere in view";
    }

    void expect_quits_on_escape() {
        type_keys({"Escape"});
        const auto ending = game->wait_for_exit(PATIENCE);
        ASSERT_TRUE(ending) << "the scene was still running, and was killed";
        EXPECT_EQ(*ending, Ending::exited(0));
        EXPECT_EQ(game->out(), "");
        EXPECT_EQ(game->err(), "");
    }

    GameDir dir;
    std::unique_ptr<X11Client> x11;
    std::unique_ptr<GameProcess> game;
    WindowId window = 0;
};

// Nobody touches it and the water ripples by itself; the walker and the line stay where they are.
TEST_F(Scene, AtRestTheWaterMoves) {
    const Image first = x11->capture(window);
    Image now;
    ASSERT_TRUE(wait_until([&] { return !((now = x11->capture(window)) == first); })) << "the water stood still";
    EXPECT_EQ(now.find(COAT), first.find(COAT)) << "the walker moved with nothing held";
    EXPECT_EQ(now.find(TEXT), first.find(TEXT)) << "the line moved with nothing held";
    expect_quits_on_escape();
}

// Right held scrolls the town left under the still line of text (its glyphs where they were);
// D held walks the walker along the grid's x, right and down the screen; two steps of the wheel
// down zoom out to half size, the walker's coat half as wide.
TEST_F(Scene, ArrowsScrollUnderTheLineAndKeysWalkAndTheWheelZoomsOut) {
    const Box start = *coat();
    const Box glyphs = *text();
    ASSERT_TRUE(hold_until("Right", [&](Box b) { return b.min.x < start.min.x - 60 && b.min.y == start.min.y; }));
    EXPECT_EQ(text(), glyphs) << "the line moved with the town";

    const Box before_walk = *coat();
    ASSERT_TRUE(hold_until("d", [&](Box b) { return b.min.x > before_walk.min.x + 40 && b.min.y > before_walk.min.y + 20; }));

    const Box before_zoom = *coat();
    Pointer pointer;
    const Geometry where = x11->geometry(window);
    pointer.move_to({where.x + WIDTH / 2, where.y + HEIGHT / 2});
    pointer.click(x_button::WHEEL_DOWN);
    pointer.click(x_button::WHEEL_DOWN);
    std::optional<Box> seen;
    EXPECT_TRUE(wait_until([&] { return (seen = coat()) && std::abs(seen->width() * 2 - before_zoom.width()) <= 2; }))
        << "the coat was " << before_zoom << " and is " << (seen ? *seen : Box{});
    expect_quits_on_escape();
}

}  // namespace
}  // namespace e2e
