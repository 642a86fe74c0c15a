// The farm's shapes on real pixels, in both pixel layouts: tiles, their outlines, stems and dots.
#include "tarvelune/graphics/draw.hpp"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/support/surface_pixels.hpp"

namespace {

using gfx::PixelLayout;
using gfx::ScreenPos;
using support::INK;
using support::painted;
using support::PixelSet;
using support::pixels_where;
using support::same_pixels;

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;

// Corners run top, right, bottom, left from the given top corner. Both ends count as pixels, so a
// tile at (640, 180) spans columns 608 to 672 and rows 180 to 212.
std::array<ScreenPos, 4> tile(ScreenPos top) {
    return {{top, {top.x + 32, top.y + 16}, {top.x, top.y + 32}, {top.x - 32, top.y + 16}}};
}

// Where the farm puts cell (x, y) in its first orientation.
ScreenPos anchor(int x, int y) { return {640.0 + 32 * (x - y), 180.0 + 16 * (x + y)}; }

std::string layout_name(const testing::TestParamInfo<PixelLayout>& info) {
    return info.param == PixelLayout::rgb888 ? "rgb888" : "rgb565";
}

class FarmShapes : public testing::TestWithParam<PixelLayout> {
protected:
    // Clears the surface first and returns the inked pixels as a set of their own, so two
    // overlapping shapes can be drawn one after the other and then compared.
    PixelSet drawn_alone(auto draw) {
        gfx::fill(surface, {0, 0, 0});
        draw();
        return painted(surface);
    }

    // GoogleTest sets the parameter before it constructs the fixture, so GetParam() can be used in
    // a member initialiser. Each test gets a new surface, and several draw on it without clearing
    // it first.
    gfx::Surface surface = gfx::Surface::create(WIDTH, HEIGHT, GetParam());
};

INSTANTIATE_TEST_SUITE_P(Layouts, FarmShapes, testing::Values(PixelLayout::rgb888, PixelLayout::rgb565),
                         layout_name);

TEST_P(FarmShapes, TileCoversItsDiamondExactly) {
    gfx::fill_polygon(surface, INK, tile({640, 180}));
    const PixelSet pixels = painted(surface);
    // The centre is (640, 196), with half a width of 32 and half a height of 16. The factor 2
    // makes both count alike: on the middle row 32 columns to each side fit, on the top row only
    // column 640.
    EXPECT_TRUE(same_pixels(pixels, pixels_where(WIDTH, HEIGHT, [](int x, int y) {
        return std::abs(x - 640) + 2 * std::abs(y - 196) <= 32;
    })));
    // The points and the widest row, spelled out.
    EXPECT_EQ(pixels.begin()->first, 608);
    // The set is ordered by x first, so its first and last elements hold the outermost columns.
    EXPECT_EQ(pixels.rbegin()->first, 672);
    EXPECT_EQ(surface.pixel(640, 180), INK);
    EXPECT_NE(surface.pixel(639, 180), INK);
    EXPECT_NE(surface.pixel(641, 180), INK);
    EXPECT_EQ(surface.pixel(640, 212), INK);
    EXPECT_NE(surface.pixel(640, 213), INK);
    EXPECT_NE(surface.pixel(640, 179), INK);
    EXPECT_EQ(surface.pixel(608, 196), INK);
    EXPECT_EQ(surface.pixel(672, 196), INK);
    EXPECT_NE(surface.pixel(607, 196), INK);
    EXPECT_NE(surface.pixel(673, 196), INK);
}

TEST_P(FarmShapes, NeighbouringTilesShareExactlyTheirCommonEdge) {
    const PixelSet here = drawn_alone([&] { gfx::fill_polygon(surface, INK, tile(anchor(0, 0))); });
    const PixelSet next = drawn_alone([&] { gfx::fill_polygon(surface, INK, tile(anchor(1, 0))); });
    PixelSet both;
    for (const auto& p : here) {
        if (next.contains(p)) both.insert(p);
    }
    PixelSet edge;
    // On each row the first tile ends on the very pixel where the second begins. At t = 4, row
    // 200, one ends at column 664 and the other starts there, which leaves one shared pixel per
    // row and 17 in all.
    for (int t = 0; t <= 16; ++t) edge.emplace(672 - 2 * t, 196 + t);
    EXPECT_TRUE(same_pixels(both, edge));
}

TEST_P(FarmShapes, WholeFarmFillsTheFieldWithoutGapOrSpill) {
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) gfx::fill_polygon(surface, INK, tile(anchor(x, y)));
    }
    EXPECT_TRUE(same_pixels(painted(surface), pixels_where(WIDTH, HEIGHT, [](int x, int y) {
        // Twelve tiles along each side make one diamond twelve times as large: 12 * 32 = 384 by 12
        // * 16 = 192. It runs from row 180 to 564, so its middle row is 372.
        return std::abs(x - 640) + 2 * std::abs(y - 372) <= 384;
    })));
}

TEST_P(FarmShapes, OutlineRunsAlongTheTileEdges) {
    gfx::draw_polygon(surface, INK, tile({640, 180}));
    const PixelSet pixels = painted(surface);
    for (const auto& corner : {support::Pixel{640, 180}, {672, 196}, {640, 212}, {608, 196}}) {
        EXPECT_TRUE(pixels.contains(corner)) << corner.first << ", " << corner.second;
    }
    std::map<int, int> per_column;
    for (const auto& [x, y] : pixels) {
        // The tallies are checked after the loop, where a gap or a doubled pixel along an edge
        // shows as a wrong count.
        ++per_column[x];
        // Within half a pixel of the upper or the lower edge at that column.
        const double half = 16.0 - std::abs(x - 640) / 2.0;
        // At odd columns the edge passes exactly between two pixels: at x = 641 the upper one is
        // at 180.5, so 180 and 181 both pass here. The mirror check below then demands that the
        // left and right sides settle such ties alike.
        EXPECT_LE(std::min(std::abs(y - (196 - half)), std::abs(y - (196 + half))), 0.5) << x << ", " << y;
        EXPECT_TRUE(pixels.contains({1280 - x, y})) << "no mirror image of " << x << ", " << y;
    }
    ASSERT_EQ(per_column.begin()->first, 608);
    ASSERT_EQ(per_column.rbegin()->first, 672);
    // The upper and lower edges each give one pixel per column and meet in a single pixel at the
    // left and right corners.
    for (const auto& [x, count] : per_column) EXPECT_EQ(count, (x == 608 || x == 672) ? 1 : 2) << "column " << x;
}

TEST_P(FarmShapes, NeighbouringOutlinesDrawTheirCommonEdgeAlike) {
    const PixelSet here = drawn_alone([&] { gfx::draw_polygon(surface, INK, tile(anchor(0, 0))); });
    const PixelSet next = drawn_alone([&] { gfx::draw_polygon(surface, INK, tile(anchor(1, 0))); });
    // One tile walks the common edge down from (672, 196), the other up from (640, 212).
    const std::array<ScreenPos, 2> ends{{{672, 196}, {640, 212}}};
    const PixelSet edge = drawn_alone([&] { gfx::draw_polygon(surface, INK, ends); });
    // Columns 640 to 672 with one pixel each make 33. The filled tiles share only 17 pixels,
    // because there each row counts once while a line this shallow steps by column.
    ASSERT_EQ(edge.size(), 33U);
    for (const auto& p : edge) {
        EXPECT_TRUE(here.contains(p)) << p.first << ", " << p.second;
        EXPECT_TRUE(next.contains(p)) << p.first << ", " << p.second;
    }
}

TEST_P(FarmShapes, StemRectangleCoversItsCellsOnly) {
    // The far sides are exclusive: 635 + 10 ends at column 644 and 160 + 20 at row 179.
    gfx::fill_rect(surface, INK, 635, 160, 10, 20);
    EXPECT_TRUE(same_pixels(painted(surface), pixels_where(WIDTH, HEIGHT, [](int x, int y) {
        return x >= 635 && x <= 644 && y >= 160 && y <= 179;
    })));
}

TEST_P(FarmShapes, DiscsHoldThePixelsWithinTheirRadius) {
    for (const int radius : {0, 1, 2, 3, 7, 10, 25}) {
        const PixelSet pixels = drawn_alone([&] { gfx::fill_circle(surface, INK, 640, 180, radius); });
        PixelSet expected;
        for (int dy = -radius; dy <= radius; ++dy) {
            for (int dx = -radius; dx <= radius; ++dx) {
                // Pixels exactly on the radius are included. Radius 0 gives the centre alone;
                // radius 2 gives 13 pixels, with (1, 1) in at 2 <= 4 and (2, 1) out at 5 > 4.
                if (dx * dx + dy * dy <= radius * radius) expected.emplace(640 + dx, 180 + dy);
            }
        }
        EXPECT_TRUE(same_pixels(pixels, expected)) << "radius " << radius;
    }
    // The player's dot, at its edges.
    gfx::fill(surface, {0, 0, 0});
    gfx::fill_circle(surface, INK, 640, 180, 10);
    EXPECT_EQ(surface.pixel(650, 180), INK);
    EXPECT_NE(surface.pixel(651, 180), INK);
    EXPECT_EQ(surface.pixel(640, 170), INK);
    EXPECT_NE(surface.pixel(640, 169), INK);
}

// Sizes, radii and line widths of zero or below draw nothing, and neither does an empty list of
// points. INT_MIN is among them because negating it overflows an int.
TEST_P(FarmShapes, EmptyShapesDrawNothing) {
    gfx::fill_rect(surface, INK, 10, 10, 0, 5);
    gfx::fill_rect(surface, INK, 10, 10, 5, 0);
    gfx::fill_rect(surface, INK, 10, 10, -3, 5);
    gfx::fill_rect(surface, INK, 10, 10, 5, INT_MIN);
    gfx::fill_circle(surface, INK, 20, 20, -1);
    gfx::fill_circle(surface, INK, 20, 20, INT_MIN);
    gfx::fill_polygon(surface, INK, {});
    gfx::draw_polygon(surface, INK, {});
    gfx::draw_polygon(surface, INK, tile({640, 180}), 0);
    gfx::draw_polygon(surface, INK, tile({640, 180}), -2);
    EXPECT_TRUE(painted(surface).empty());
}

TEST_P(FarmShapes, FillTakesTheColourAsTheLayoutStoresIt) {
    // In five bits 100 becomes 100 / 8 = 12, and 12 * 255 / 31 gives 98. In six bits it becomes
    // 25, and 25 * 255 / 63 gives 101. The blue 50 becomes 6 and comes back as 49.
    gfx::fill(surface, {100, 100, 50});
    // RGB565 keeps 5, 6 and 5 bits and widens them again on reading.
    const gfx::Color stored = GetParam() == PixelLayout::rgb565 ? gfx::Color{98, 101, 49} : gfx::Color{100, 100, 50};
    // Counting mismatches gives one failure with a total instead of up to 921600 separate
    // messages.
    int wrong = 0;
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) wrong += surface.pixel(x, y) != stored;
    }
    EXPECT_EQ(wrong, 0);
}

// Lines through the outline of a two-point polygon, which runs there and back: a line that came
// out differently in the two directions would show as a second pixel in some column or row.
struct LineCase {
    const char* name;
    ScreenPos from;
    ScreenPos to;
};

class Lines : public testing::TestWithParam<LineCase> {};

// Works out the rounded ends and the longer direction, then asks for one pixel per step along it,
// each within half a pixel of the ideal line.
TEST_P(Lines, OnePixelPerStepNearestTheLineBothEndsIncluded) {
    const LineCase& c = GetParam();
    gfx::Surface surface = gfx::Surface::create(64, 64);
    const std::array<ScreenPos, 2> points{c.from, c.to};
    gfx::draw_polygon(surface, INK, points);
    const PixelSet pixels = painted(surface);

    // Endpoints go to the nearest pixel with halves rounded up, so (30.5, 12.5) becomes (31, 13)
    // and (10.4, 3.6) becomes (10, 4). The floor does the rounding; lround only turns the whole
    // result into a long.
    const long ax = std::lround(std::floor(c.from.x + 0.5));
    const long ay = std::lround(std::floor(c.from.y + 0.5));
    const long bx = std::lround(std::floor(c.to.x + 0.5));
    const long by = std::lround(std::floor(c.to.y + 0.5));
    EXPECT_TRUE(pixels.contains({int(ax), int(ay)}));
    EXPECT_TRUE(pixels.contains({int(bx), int(by)}));
    // A line at exactly 45 degrees counts as stepping by column; either choice would give the same
    // number of steps.
    const bool by_column = std::abs(bx - ax) >= std::abs(by - ay);
    const long steps = by_column ? std::abs(bx - ax) : std::abs(by - ay);
    // Both ends count, hence steps + 1. A way back that took other pixels would make the set
    // larger.
    ASSERT_EQ(pixels.size(), std::size_t(steps + 1));
    std::set<int> places;
    for (const auto& [x, y] : pixels) {
        places.insert(by_column ? x : y);
        // For a single point both differences are 0, and the division below would have nothing to
        // divide by.
        if (steps == 0) continue;
        const double ideal = by_column ? ay + double(x - ax) * double(by - ay) / double(bx - ax)
                                       : ax + double(y - ay) * double(bx - ax) / double(by - ay);
        EXPECT_LE(std::abs((by_column ? y : x) - ideal), 0.5) << x << ", " << y;
    }
    // No two pixels may share a step. Together with the count above, that leaves exactly one pixel
    // in each column or row between the ends.
    EXPECT_EQ(places.size(), pixels.size());
}

// The slopes cover both stepping directions and lines drawn leftward and upward. Those of one half
// and two meet exact ties, where rounding could differ between the way there and the way back.
INSTANTIATE_TEST_SUITE_P(
    Slopes, Lines,
    testing::Values(LineCase{"point", {5, 5}, {5, 5}}, LineCase{"level", {3, 9}, {40, 9}},
                    LineCase{"upright", {7, 50}, {7, 2}}, LineCase{"diagonal", {2, 2}, {40, 40}},
                    LineCase{"antidiagonal", {40, 2}, {2, 40}}, LineCase{"half_down", {0, 0}, {32, 16}},
                    LineCase{"half_up", {0, 30}, {32, 14}}, LineCase{"half_leftward", {50, 10}, {18, 26}},
                    LineCase{"double", {10, 0}, {26, 32}}, LineCase{"double_leftward", {26, 0}, {10, 32}},
                    LineCase{"third", {1, 1}, {61, 21}}, LineCase{"shallow_odd", {3, 7}, {41, 22}},
                    LineCase{"steep_odd", {9, 60}, {20, 3}}, LineCase{"rounded_ends", {10.4, 3.6}, {30.5, 12.5}}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(ThickOutline, CoversTheThinOneAndKeepsToItsWidth) {
    gfx::Surface thin = gfx::Surface::create(80, 70);
    gfx::Surface thick = gfx::Surface::create(80, 70);
    const std::array<ScreenPos, 4> square{{{20, 20}, {60, 20}, {60, 50}, {20, 50}}};
    gfx::draw_polygon(thin, INK, square, 1);
    // Width 5 means the line itself and two pixels to either side, so the edge at row 20 covers
    // rows 18 to 22 and the one at row 50 covers 48 to 52.
    gfx::draw_polygon(thick, INK, square, 5);
    const PixelSet wide = painted(thick);
    for (const auto& p : painted(thin)) EXPECT_TRUE(wide.contains(p)) << p.first << ", " << p.second;
    for (const auto& [x, y] : wide) {
        EXPECT_TRUE(x >= 18 && x <= 62 && y >= 18 && y <= 52) << x << ", " << y;
        // The inside from 23 to 57 across and 23 to 47 down must stay empty, so the outline is a
        // frame and not a filled square.
        EXPECT_FALSE(x >= 23 && x <= 57 && y >= 23 && y <= 47) << x << ", " << y;
    }
    // Column 40 lies halfway between the upright sides, so only the top and bottom edges can ink
    // it, and they must do so without gaps.
    for (int y = 18; y <= 52; ++y) EXPECT_EQ(wide.contains({40, y}), y <= 22 || y >= 48) << y;
}

}  // namespace
