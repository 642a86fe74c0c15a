// Walking the grid with Z Q S D and turning the view with R, watched through the dot's position.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/game_test.hpp"
#include "tests/e2e/keyboard.hpp"

namespace e2e {
namespace {

using farm::anchor;
using farm::Cell;

using Walking = RunningGame;

TEST_F(Walking, DDSMovesTheDotToTheAnchorOfCell7_6) {
    type_keys({"d", "d", "s"});
    EXPECT_TRUE(wait_for_dot_at(anchor({7, 6})));
}

// A held letter acts once: the key's auto-repeat is not a new press. The S afterwards shows
// that every event before it has been handled.
TEST_F(Walking, HoldingALetterActsOnce) {
    {
        HeldKey d("d");
        // Long enough for the X server's auto-repeat to start (660 ms by default).
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
    type_keys({"s"});
    EXPECT_TRUE(wait_for_dot_at(anchor({6, 6})));
}

class Turning : public Walking, public testing::WithParamInterface<int> {};

// Cell (7, 6) is not symmetric, so a swapped or mirrored formula shows.
TEST_P(Turning, PutsTheDotWhereTheRotationPutsItsCell) {
    const int quarters = GetParam();
    type_keys({"d", "d", "s"});
    ASSERT_TRUE(wait_for_dot_at(anchor({7, 6})));
    type_keys(std::vector<std::string>(quarters, "r"));
    EXPECT_TRUE(wait_for_dot_at(anchor({7, 6}, quarters)));
}

INSTANTIATE_TEST_SUITE_P(Quarters, Turning, testing::Values(1, 2, 3, 4));

struct Edge {
    const char* name;
    const char* toward;  ///< the key that walks into the edge
    const char* back;    ///< the key that walks one step back
    Cell expected;       ///< one step in from the edge

    friend void PrintTo(const Edge& c, std::ostream* out) { *out << c.name; }
};

class Edges : public Walking, public testing::WithParamInterface<Edge> {};

// Eight steps toward an edge five or six cells away, then one back: a player that had left the
// grid would still be outside it, or off by the steps it took too many.
TEST_P(Edges, KeepThePlayerInTheGrid) {
    const Edge& edge = GetParam();
    std::vector<std::string> keys(8, edge.toward);
    keys.push_back(edge.back);
    type_keys(keys);
    EXPECT_TRUE(wait_for_dot_at(anchor(edge.expected)));
}

INSTANTIATE_TEST_SUITE_P(Grid, Edges,
                         testing::Values(Edge{"Top", "z", "s", {5, 1}}, Edge{"Bottom", "s", "z", {5, 10}},
                                         Edge{"Left", "q", "d", {1, 5}}, Edge{"Right", "d", "q", {10, 5}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Variant {
    const char* name;
    std::vector<std::string> keys;
    Cell expected;

    friend void PrintTo(const Variant& c, std::ostream* out) { *out << c.name; }
};

class Modifiers : public Walking, public testing::WithParamInterface<Variant> {};

// Keys are read by the letter they type, so Shift and Caps Lock make no difference.
TEST_P(Modifiers, ChangeNothing) {
    type_keys(GetParam().keys);
    EXPECT_TRUE(wait_for_dot_at(anchor(GetParam().expected)));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Modifiers,
    testing::Values(Variant{"ShiftZ", {"shift+z"}, {5, 4}}, Variant{"ShiftD", {"shift+d"}, {6, 5}},
                    // Caps Lock is pressed again at once: it is the X server's, shared by later tests.
                    Variant{"CapsLockQ", {"Caps_Lock", "q", "Caps_Lock"}, {4, 5}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
