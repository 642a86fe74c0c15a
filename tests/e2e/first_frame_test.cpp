// The first frame of a new farm, read back from the window at points whose colour is known.
#include <gtest/gtest.h>

#include "tests/e2e/game_test.hpp"

namespace e2e {
namespace {

using farm::anchor;
using farm::tile_centre;

class FirstFrame : public RunningGame {
protected:
    // An ASSERT or skip in the base SetUp returns from that function alone, so both are checked
    // here before a window that may not exist is captured.
    void SetUp() override {
        RunningGame::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        frame = screen();
    }

    Image frame;
};

struct Probe {
    const char* what;
    Point where;
    Rgb colour;
};

TEST_F(FirstFrame, ShowsTheFarmInItsColoursAtKnownPoints) {
    // With the map's top vertex at (640, 180) and 12 cells a side, the right corner is at 640 + 32
    // * 12 = 1024, 180 + 16 * 12 = 372, and the bottom vertex at 180 + 16 * 24 = 564. The
    // background probes sit a few pixels outside those limits.
    const Probe probes[] = {
        {"top-left corner of the window", {0, 0}, farm::BACKGROUND},
        {"bottom-right corner of the window", {1279, 719}, farm::BACKGROUND},
        {"just above the map's top vertex", {640, 178}, farm::BACKGROUND},
        {"left of the map's left corner", {250, 372}, farm::BACKGROUND},
        {"inside tile (0, 0)", tile_centre({0, 0}), farm::DEFAULT_TILE},
        {"inside tile (11, 0)", tile_centre({11, 0}), farm::DEFAULT_TILE},
        {"inside tile (0, 11)", tile_centre({0, 11}), farm::DEFAULT_TILE},
        {"inside tile (11, 11)", tile_centre({11, 11}), farm::DEFAULT_TILE},
        {"inside tile (3, 7)", tile_centre({3, 7}), farm::DEFAULT_TILE},
        {"the map's top vertex", anchor({0, 0}), farm::OUTLINE},
        {"midway along the map's top-right edge", {656, 188}, farm::OUTLINE},
        {"the map's right corner", {1024, 372}, farm::OUTLINE},
        {"the map's left corner", {256, 372}, farm::OUTLINE},
        {"the map's bottom vertex", {640, 564}, farm::OUTLINE},
        {"the player's start cell", anchor(farm::START), farm::PLAYER},
    };
    // EXPECT lets the loop go on after a mismatch, so one run reports every wrong point.
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.what);
        EXPECT_EQ(frame.at(probe.where.x, probe.where.y), probe.colour) << "at " << probe.where;
    }
}

// Centres are compared doubled, which keeps half pixels whole: the start cell's (640, 340) becomes
// (1280, 680), and a tolerance of 2 means one pixel. Radius 10 spans 2 * 10 + 1 = 21 pixels.
TEST_F(FirstFrame, PlayerIsADiscOfRadiusTenOnItsStartCell) {
    const auto dot = frame.find(farm::PLAYER);
    ASSERT_TRUE(dot);
    const Point start = anchor(farm::START);
    EXPECT_NEAR(dot->doubled_centre().x, 2 * start.x, 2) << *dot;
    EXPECT_NEAR(dot->doubled_centre().y, 2 * start.y, 2) << *dot;
    EXPECT_NEAR(dot->width(), 21, 1) << *dot;
    EXPECT_NEAR(dot->height(), 21, 1) << *dot;
    // Round, not square: the bounding box's corners are ground, not dot.
    EXPECT_NE(frame.at(dot->min.x, dot->min.y), farm::PLAYER);
    EXPECT_NE(frame.at(dot->max.x, dot->max.y), farm::PLAYER);
}

// The search covers the whole captured window, so one pixel of the plant colour anywhere fails
// this.
TEST_F(FirstFrame, HasNoPlants) { EXPECT_FALSE(frame.find(farm::PLANT)); }

}  // namespace
}  // namespace e2e
