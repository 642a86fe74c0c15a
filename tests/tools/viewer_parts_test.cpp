// The viewer's zoom steps and its status line.
#include <gtest/gtest.h>

#include <optional>
#include <tuple>

#include "map_viewer.hpp"

namespace map_tool {
namespace {

// The zoom to start from, the steps to take (positive zooms in), and the zoom expected.
class ZoomSteps : public testing::TestWithParam<std::tuple<double, int, double>> {};

TEST_P(ZoomSteps, GoThroughTheLadderAndStopAtItsEnds) {
    const auto [from, steps, to] = GetParam();
    // Exact comparison works here: the expected zooms are binary fractions such as 0.75, which a
    // double holds without rounding.
    EXPECT_EQ(zoom_after(from, steps), to) << from << " by " << steps;
}

// From 1.2, one step up gives 1.5 and two give 2, so the first step only reaches the next rung.
// Starts beyond the ladder, 5 and 0.1, come back to its nearer end.
INSTANTIATE_TEST_SUITE_P(Viewer, ZoomSteps,
                         testing::Values(std::tuple{1.0, 1, 1.5}, std::tuple{1.0, -1, 0.75}, std::tuple{1.0, 3, 3.0},
                                         std::tuple{1.0, -2, 0.5}, std::tuple{1.0, 0, 1.0}, std::tuple{4.0, 1, 4.0},
                                         std::tuple{3.0, 5, 4.0}, std::tuple{0.25, -1, 0.25},
                                         std::tuple{0.375, -9, 0.25},
                                         // From between two steps, the first goes to the next one that way.
                                         std::tuple{1.2, 1, 1.5}, std::tuple{1.2, -1, 1.0}, std::tuple{1.2, 2, 2.0},
                                         std::tuple{0.3, -1, 0.25}, std::tuple{5.0, -1, 4.0},
                                         std::tuple{0.1, 1, 0.25}));

TEST(Viewer, StatusLineSaysTheCellAndTheZoom) {
    EXPECT_EQ(status_line(engine::GridPos{3, 14}, 1.0), "cell 3, 14  \u00b7  zoom 1");
    EXPECT_EQ(status_line(engine::GridPos{-2, 0}, 0.375), "cell -2, 0  \u00b7  zoom 0.375");
    // Without a cell, words replace the coordinates and the zoom is still shown.
    EXPECT_EQ(status_line(std::nullopt, 1.5), "no cell  \u00b7  zoom 1.5");
}

}  // namespace
}  // namespace map_tool
