// Input as a player gives it and a screen gets it: a real pointer moved and clicked through
// XTEST, real keys typed and held, into the window of a small game on the engine alone, whose
// screen writes down every event it is handed (tests/e2e/input_echo.cpp).
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tarvelune/graphics/keys.hpp"
#include "tests/e2e/game_test.hpp"
#include "tests/e2e/keyboard.hpp"
#include "tests/e2e/pointer.hpp"
#include "tests/support/x_server.hpp"

namespace e2e {
namespace {

namespace keys = gfx::keys;
namespace mods = gfx::mods;

std::string key_line(const char* type, gfx::Key key, gfx::Modifiers modifiers) {
    return std::string(type) + ' ' + std::to_string(key) + ' ' + std::to_string(modifiers);
}

// The echo's events, read back: any test of it, on the tests' display or on a server of its own.
class EchoTest : public GameTest {
protected:
    std::vector<std::string> lines() {
        std::vector<std::string> result;
        std::istringstream text(read_file_or_empty(dir.work() / "events.txt"));
        for (std::string line; std::getline(text, line);) result.push_back(line);
        return result;
    }

    // Waits until the screen has been given events matching `expected` in that order, other
    // events allowed in between (the pointer's moves, the typed text).
    testing::AssertionResult wait_for_events(const std::vector<std::string>& expected) {
        std::vector<std::string> seen;
        auto result = wait_until(
            [&] {
                seen = lines();
                auto next = expected.begin();
                for (const std::string& line : seen) {
                    if (next != expected.end() && std::regex_match(line, std::regex(*next))) ++next;
                }
                return next == expected.end();
            },
            "the screen's events");
        if (result) return result;
        result << "; wanted, in this order:\n";
        for (const std::string& line : expected) result << "  " << line << '\n';
        result << "got:\n";
        for (const std::string& line : seen) result << "  " << line << '\n';
        return result;
    }
};

class Input : public EchoTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        if (IsSkipped()) return;
        start();
        ASSERT_TRUE(wait_for_window());
        pointer = std::make_unique<Pointer>();
        const Geometry where = x11->geometry(window);
        origin = {where.x, where.y};
    }

    void TearDown() override {
        if (game && !IsSkipped()) {
            pointer.reset();  // lets go of any button a failed test left down
            EXPECT_EQ(quit_with_escape(), Ending::exited(0));
            EXPECT_EQ(game->err(), "");
        }
        GameTest::TearDown();
    }

    // Moves the pointer to this pixel of the window.
    void point_at(Point in_window) { pointer->move_to({origin.x + in_window.x, origin.y + in_window.y}); }

    std::unique_ptr<Pointer> pointer;
    Point origin;  ///< the window's top-left corner on the screen
};

struct Click {
    const char* name;
    int x_button;
    Point at;
    std::vector<std::string> expected;

    friend void PrintTo(const Click& c, std::ostream* out) { *out << c.name; }
};

class Clicks : public Input, public testing::WithParamInterface<Click> {};

// Each button of the mouse, and each step of the wheel, reaches the screen with the place the
// pointer was at, in window pixels.
TEST_P(Clicks, ReachTheScreenWithTheButtonAndThePlace) {
    const Click& c = GetParam();
    point_at(c.at);
    pointer->click(c.x_button);
    EXPECT_TRUE(wait_for_events(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Pointer, Clicks,
    testing::Values(
        Click{"Left", x_button::LEFT, {300, 200}, {"mouse_press left 300 200 1", "mouse_release left 300 200 1"}},
        Click{"Middle", x_button::MIDDLE, {0, 0}, {"mouse_press middle 0 0 1", "mouse_release middle 0 0 1"}},
        Click{"Right", x_button::RIGHT, {1279, 719}, {"mouse_press right 1279 719 1", "mouse_release right 1279 719 1"}},
        Click{"Back", x_button::BACK, {640, 360}, {"mouse_press x1 640 360 1", "mouse_release x1 640 360 1"}},
        Click{"Forward", x_button::FORWARD, {641, 361}, {"mouse_press x2 641 361 1", "mouse_release x2 641 361 1"}},
        Click{"WheelUp", x_button::WHEEL_UP, {20, 30}, {"mouse_wheel 20 30 0 1"}},
        Click{"WheelDown", x_button::WHEEL_DOWN, {20, 30}, {"mouse_wheel 20 30 0 -1"}},
        Click{"WheelLeft", x_button::WHEEL_LEFT, {20, 30}, {"mouse_wheel 20 30 -1 0"}},
        Click{"WheelRight", x_button::WHEEL_RIGHT, {20, 30}, {"mouse_wheel 20 30 1 0"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Input, TwoClicksInAPlaceAreADoubleClick) {
    point_at({500, 400});
    pointer->click(x_button::LEFT);
    pointer->click(x_button::LEFT);
    EXPECT_TRUE(wait_for_events({"mouse_press left 500 400 1", "mouse_release left 500 400 1",
                                 "mouse_press left 500 400 2", "mouse_release left 500 400 2"}));
}

// The wait for a window put the pointer at rest on it; each move comes with how far it went.
TEST_F(Input, MovesComeWithTheDistanceSinceTheLast) {
    point_at({100, 100});
    point_at({150, 120});
    point_at({140, 200});
    const int rest_x = POINTER_REST.x;
    const int rest_y = POINTER_REST.y;
    EXPECT_TRUE(wait_for_events({"mouse_motion 100 100 " + std::to_string(100 - rest_x) + ' ' + std::to_string(100 - rest_y),
                                 "mouse_motion 150 120 50 20", "mouse_motion 140 200 -10 80"}));
}

// Presses and releases come apart, with the modifiers held; Shift and the letter's key stay
// the letter's key. (xdotool may let Shift go before the letter or after it.)
TEST_F(Input, KeysArePressedAndReleasedWithTheirModifiers) {
    type_keys({"x", "shift+z"});
    EXPECT_TRUE(wait_for_events({key_line("key_press", keys::x, mods::none), key_line("key_release", keys::x, mods::none),
                                 key_line("key_press", keys::left_shift, mods::shift),
                                 key_line("key_press", keys::z, mods::shift), "key_release " + std::to_string(keys::z) + " [01]"}));
}

// A held key's auto-repeat comes as repeats, never as a second press: a screen that looks only
// at presses acts once.
TEST_F(Input, AHeldKeyRepeatsApartFromItsPress) {
    {
        HeldKey held("d");
        ASSERT_TRUE(wait_for_events({key_line("key_press", keys::d, mods::none), key_line("key_repeat", keys::d, mods::none),
                                     key_line("key_repeat", keys::d, mods::none)}));
    }
    ASSERT_TRUE(wait_for_events({key_line("key_repeat", keys::d, mods::none), key_line("key_release", keys::d, mods::none)}));
    int presses = 0;
    for (const std::string& line : lines()) presses += line == key_line("key_press", keys::d, mods::none);
    EXPECT_EQ(presses, 1);
}

// What the keys type, as the layout makes it: Shift gives the capital.
// What a screen throws ends the game through the start-up call as any failure does: one line of
// the game's own, status 1, no abort.
TEST_F(Input, WhatAScreenThrowsIsOneLineAndStatusOne) {
    type_keys({"F12"});
    EXPECT_EQ(finish(), Ending::exited(1));
    EXPECT_EQ(game->err(), "input echo: cannot go on: the echo was told to fail\n");
    game.reset();  // ended already: no Escape for it
}

TEST_F(Input, TypedTextComesAsTheLayoutTypesIt) {
    type_keys({"shift+a", "e", "space", "4"});
    EXPECT_TRUE(wait_for_events({"text A", "text e", "text  ", "text 4"}));
}

// A button held while the pointer leaves the window is followed out there, to its release, on a
// screen larger than the window (a server of the test's own). The engine grabs the pointer only
// once it has left: a click inside costs the display nothing.
TEST_F(EchoTest, AButtonHeldOutOfTheWindowIsFollowedThere) {
    OwnXServer server({"-screen", "0", "1920x1080x24"});
    // The test's own connection goes before the server does, whatever way the test ends.
    struct Disconnect {
        std::unique_ptr<X11Client>& x11;
        ~Disconnect() { x11.reset(); }
    } disconnect{x11};
    x11 = std::make_unique<X11Client>(server.display());
    start({.display = server.display()});
    ASSERT_TRUE(wait_for_window());
    Pointer pointer(server.display());
    const Geometry where = x11->geometry(window);
    const auto at = [&](Point in_window) { return Point{where.x + in_window.x, where.y + in_window.y}; };
    pointer.move_to(at({100, 100}));
    pointer.press(x_button::LEFT);
    // Out past the right and bottom edges; from the move the game saw it leave by, the pointer
    // is followed.
    pointer.move_to(at({1300, 740}));
    ASSERT_TRUE(wait_for_events({"mouse_press left 100 100 1", "mouse_motion .*"}));
    pointer.move_to(at({1400, 800}));
    pointer.release(x_button::LEFT);
    EXPECT_TRUE(wait_for_events({"mouse_press left 100 100 1", "mouse_motion 1400 800 .*", "mouse_release left 1400 800 1"}));
    x11->send_close_request(window);
    EXPECT_EQ(finish(), Ending::exited(0));
}

}  // namespace
}  // namespace e2e
