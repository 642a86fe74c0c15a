// Filled polygons of every shape against an exact even-odd reference: the pixels whose centres lie
// inside or on the boundary, no more, no fewer.
#include "tarvelune/graphics/draw.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/surface_pixels.hpp"

namespace {

using gfx::ScreenPos;
using support::INK;
using support::IntPoint;

constexpr int W = 64;
constexpr int H = 48;

struct Grain {
    const char* name;
    int steps_per_pixel;  ///< vertices fall on this fraction of a pixel
};

class PolygonFill : public testing::TestWithParam<Grain> {};

// Convex and concave, simple and self-crossing, with 1 to 9 corners, partly off the surface:
// the four-corner shapes exercise the convex fast path as well as the general one.
TEST_P(PolygonFill, MatchesTheEvenOddReference) {
    const int grain = GetParam().steps_per_pixel;
    std::mt19937 random(20261218);
    std::uniform_int_distribution<int> corners(1, 9);
    std::uniform_int_distribution<int> coordinate(-12 * grain, 76 * grain);
    gfx::Surface surface = gfx::Surface::create(W, H);
    for (int round = 0; round < 300; ++round) {
        std::vector<IntPoint> scaled(corners(random));
        // Every other shape is kept to a few pixels, so level edges and shared vertices are common.
        const int spread = round % 2 == 0 ? 1 : 8;
        for (IntPoint& p : scaled) p = {coordinate(random) / spread, coordinate(random) / spread};
        std::vector<ScreenPos> points;
        for (const IntPoint& p : scaled) points.push_back({double(p.x) / grain, double(p.y) / grain});

        gfx::fill(surface, {0, 0, 0});
        gfx::fill_polygon(surface, INK, points);
        const auto expected = support::pixels_where(W, H, [&](int x, int y) {
            return support::polygon_covers(scaled, std::int64_t(x) * grain, std::int64_t(y) * grain);
        });
        ASSERT_TRUE(support::same_pixels(support::painted(surface), expected)) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Vertices, PolygonFill,
                         testing::Values(Grain{"whole_pixels", 1}, Grain{"quarter_pixels", 4}),
                         [](const testing::TestParamInfo<Grain>& info) { return std::string(info.param.name); });

TEST(PolygonFill, FourCornersInEitherTurnAndAnyStartingCorner) {
    // The same tile listed from each corner, both ways round, must colour the same pixels.
    const std::vector<ScreenPos> corners{{32, 4}, {56, 16}, {32, 28}, {8, 16}};
    gfx::Surface first = gfx::Surface::create(W, H);
    gfx::fill_polygon(first, INK, corners);
    const auto reference = support::painted(first);
    for (int start = 0; start < 4; ++start) {
        for (const int turn : {1, 3}) {
            std::vector<ScreenPos> order;
            for (int i = 0; i < 4; ++i) order.push_back(corners[(start + turn * i) % 4]);
            gfx::Surface surface = gfx::Surface::create(W, H);
            gfx::fill_polygon(surface, INK, order);
            EXPECT_TRUE(support::same_pixels(support::painted(surface), reference)) << start << ", " << turn;
        }
    }
}

}  // namespace
