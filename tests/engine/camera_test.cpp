// The scroll camera: where it starts, and how held keys move it frame by frame.
#include "tarvelune/engine/camera.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tarvelune/graphics/platform.hpp"

namespace {

using engine::Camera;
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

}  // namespace
