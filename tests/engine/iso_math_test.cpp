// Projection of grid cells in the four orientations: rotated cell, anchor point and depth.
#include "tarvelune/engine/iso_math.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

namespace {

using engine::GridPos;
using engine::IsoCamera;
using engine::ScreenPos;

// One row pairs the inputs, rotation and cell, with the three results expected for them. For
// rotation 1 and cell (5, 5), the rotated cell is (y, 11 - x) = (5, 6), the anchor is ((5 - 6) *
// 32, (5 + 6) * 16) = (-32, 176) and the depth is 5 + 6 = 11.
struct Projection {
    int rotation;
    GridPos cell;
    GridPos rotated;
    ScreenPos screen;
    double depth;
};

// 12 × 12 grid of 64 × 32 tiles: the three corners' worked values and the middle cell (5, 5).
const Projection WORKED[] = {
    {0, {0, 0}, {0, 0}, {0, 0}, 0},
    {0, {11, 0}, {11, 0}, {352, 176}, 11},
    {0, {5, 5}, {5, 5}, {0, 160}, 10},
    {1, {0, 0}, {0, 11}, {-352, 176}, 11},
    {1, {11, 0}, {0, 0}, {0, 0}, 0},
    {1, {5, 5}, {5, 6}, {-32, 176}, 11},
    {2, {0, 0}, {11, 11}, {0, 352}, 22},
    {2, {11, 0}, {0, 11}, {-352, 176}, 11},
    {2, {5, 5}, {6, 6}, {0, 192}, 12},
    {3, {0, 0}, {11, 0}, {352, 176}, 11},
    {3, {11, 0}, {11, 11}, {0, 352}, 22},
    {3, {5, 5}, {6, 5}, {32, 176}, 11},
};

// Cells off the grid follow the same formulas, negative rotated values included.
const Projection OUTSIDE[] = {
    {0, {-1, 3}, {-1, 3}, {-128, 32}, 2},
    {1, {-1, 3}, {3, 12}, {-288, 240}, 15},
    {2, {-1, 3}, {12, 8}, {128, 320}, 20},
    {3, {-1, 3}, {8, -1}, {288, 112}, 7},
    {1, {20, -4}, {-4, -9}, {160, -208}, -13},
    {2, {12, 12}, {-1, -1}, {0, -32}, -2},
};

void expect_projection(const Projection& p) {
    // The grid size is left at its default; the tables hold only while that default is 12, so that
    // the last index is 11.
    IsoCamera iso{64, 32};
    iso.rotation = p.rotation;
    // Failures below are reported at this helper's lines, so the trace is what tells which row
    // failed.
    SCOPED_TRACE(testing::Message() << "rotation " << p.rotation << ", cell (" << p.cell.x << ", "
                                    << p.cell.y << ")");
    EXPECT_EQ(iso.get_rotated_coords(p.cell.x, p.cell.y), p.rotated);
    EXPECT_EQ(iso.to_screen(p.cell.x, p.cell.y), p.screen);
    EXPECT_EQ(iso.depth(p.cell.x, p.cell.y), p.depth);
}

TEST(IsoCamera, ProjectsWorkedCellsInEveryRotation) {
    for (const Projection& p : WORKED) expect_projection(p);
}

TEST(IsoCamera, ProjectsCellsOutsideTheGridByTheSameFormulas) {
    for (const Projection& p : OUTSIDE) expect_projection(p);
}

TEST(IsoCamera, ExtremeCoordinatesDoNotOverflow) {
    IsoCamera iso{64, 32};
    iso.rotation = 2;  // n - x with x = INT_MIN is past int's range
    // The double literal keeps the subtraction out of int, where it would overflow; 2147483659 is
    // exact in a double. The row y = 11 turns to 0, hence the + 0 below.
    const double rx = 11.0 - INT_MIN;
    EXPECT_EQ(iso.to_screen(INT_MIN, 11), (ScreenPos{rx * 32, (rx + 0) * 16}));
    EXPECT_EQ(iso.depth(INT_MIN, 11), rx);
    iso.rotation = 0;
    EXPECT_EQ(iso.depth(INT_MAX, INT_MAX), 2.0 * INT_MAX);
    // The two extremes add up to -1, so the anchor's y is -1 * 16.
    EXPECT_EQ(iso.to_screen(INT_MAX, INT_MIN), (ScreenPos{(double{INT_MAX} - INT_MIN) * 32, -16}));
}

TEST(IsoCamera, HalvesOfOddTilesAreReal) {
    IsoCamera iso{63, 31};
    EXPECT_EQ(iso.to_screen(1, 0), (ScreenPos{31.5, 15.5}));
    EXPECT_EQ(iso.to_screen(0, 1), (ScreenPos{-31.5, 15.5}));
    // Half a tile is 31.5 wide, so three steps give 94.5; halving in integers would give 93.
    EXPECT_EQ(iso.to_screen(3, 0), (ScreenPos{94.5, 46.5}));
}

TEST(IsoCamera, RotateStaysWithinFourOrientations) {
    struct Case {
        int from;
        int direction;
        int to;
    };
    // The result is from + direction modulo 4, kept in 0 to 3: 1 - 6 = -5 gives 3, where a plain %
    // would leave -1. INT_MIN is a multiple of 4 and changes nothing, while 2 + INT_MAX does not
    // fit in an int.
    const Case cases[] = {
        {0, 1, 1}, {3, 1, 0}, {0, -1, 3}, {1, -1, 0}, {2, 2, 0}, {1, 5, 2},
        {1, -6, 3}, {3, -4, 3}, {2, INT_MAX, 1}, {3, INT_MIN, 3}, {0, INT_MIN + 1, 1},
    };
    for (const Case& c : cases) {
        IsoCamera iso{64, 32};
        iso.rotation = c.from;
        iso.rotate(c.direction);
        EXPECT_EQ(iso.rotation, c.to) << c.from << " turned by " << c.direction;
    }

    IsoCamera iso{64, 32};
    iso.rotate();
    EXPECT_EQ(iso.rotation, 1) << "the default turn is one quarter";
    for (int turn = 0; turn < 3; ++turn) iso.rotate(1);
    EXPECT_EQ(iso.rotation, 0);
}

// Turning the view permutes the grid, so the map covers the same anchors in every orientation.
TEST(IsoCamera, EveryRotationCoversTheSameAnchors) {
    auto anchors = [](int rotation) {
        IsoCamera iso{64, 32};
        iso.rotation = rotation;
        std::vector<std::pair<double, double>> out;
        for (int x = 0; x < 12; ++x)
            for (int y = 0; y < 12; ++y) out.emplace_back(iso.to_screen(x, y).x, iso.to_screen(x, y).y);
        // Each rotation visits the anchors in a different order; sorting makes the lists
        // comparable and puts duplicates side by side, as adjacent_find needs.
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto upright = anchors(0);
    EXPECT_EQ(std::adjacent_find(upright.begin(), upright.end()), upright.end()) << "no two cells share an anchor";
    for (int rotation = 1; rotation < 4; ++rotation) EXPECT_EQ(anchors(rotation), upright) << rotation;
}

// A map W cells along x and H along y: a quarter turn puts (x, y) at (y, W - 1 - x) of a map H
// wide and W high, and each further quarter is that rule again on the turned map.
TEST(IsoCamera, RectangularMapsTurnByTheSquaresRule) {
    struct Map {
        int width, height;
    };
    for (const Map map : {Map{5, 3}, Map{1, 7}, Map{12, 12}, Map{64, 9}}) {
        IsoCamera iso{64, 32};
        iso.width = map.width;
        iso.height = map.height;
        for (int x = -2; x < map.width + 2; ++x) {
            for (int y = -2; y < map.height + 2; ++y) {
                SCOPED_TRACE(testing::Message() << map.width << " x " << map.height << ", cell (" << x << ", " << y << ")");
                // Turned one quarter at a time, the map's sides swapping at each.
                GridPos turned{x, y};
                int w = map.width;
                int h = map.height;
                for (int rotation = 0; rotation < 4; ++rotation) {
                    iso.rotation = rotation;
                    EXPECT_EQ(iso.get_rotated_coords(x, y), turned) << "rotation " << rotation;
                    EXPECT_EQ(iso.get_unrotated_coords(turned.x, turned.y), (GridPos{x, y})) << "rotation " << rotation;
                    turned = {turned.y, w - 1 - turned.x};
                    std::swap(w, h);
                }
                EXPECT_EQ(turned, (GridPos{x, y})) << "four quarters are no turn";
            }
        }
    }
    // Worked cells of a 5 x 3 map.
    IsoCamera iso{64, 32};
    iso.width = 5;
    iso.height = 3;
    iso.rotation = 1;
    EXPECT_EQ(iso.get_rotated_coords(0, 0), (GridPos{0, 4}));
    EXPECT_EQ(iso.get_rotated_coords(4, 2), (GridPos{2, 0}));
    iso.rotation = 3;
    EXPECT_EQ(iso.get_rotated_coords(0, 0), (GridPos{2, 0}));
    EXPECT_EQ(iso.to_screen(4, 2), (ScreenPos{-128, 64}));
}

// A map whose width and height are its grid_size, or are left unset, is the square map of
// before, cell for cell.
TEST(IsoCamera, AMapOfGridSizeSidesIsTheSquareMap) {
    for (int rotation = 0; rotation < 4; ++rotation) {
        const IsoCamera square{64, 32, 12, rotation};
        IsoCamera sized = square;
        sized.width = 12;
        sized.height = 12;
        EXPECT_EQ(square.map_width(), 12);
        EXPECT_EQ(square.map_height(), 12);
        for (int x = -1; x < 13; ++x)
            for (int y = -1; y < 13; ++y) {
                EXPECT_EQ(sized.get_rotated_coords(x, y), square.get_rotated_coords(x, y));
                EXPECT_EQ(sized.to_screen(x, y), square.to_screen(x, y));
                EXPECT_EQ(sized.depth(x, y), square.depth(x, y));
            }
    }
}

// At any zoom the projection is the zoom times the one at 1, real-valued: a 64 x 32 tile at 0.3
// is 19.2 x 9.6, two to one, and cells land where the real size puts them, not a pixel off.
TEST(IsoCamera, ZoomScalesThePositionsOfCellsByARealFactor) {
    for (const double zoom : {0.25, 0.3, 0.5, 1.0, 1.5, 2.0, 2.7, 4.0}) {
        for (int rotation = 0; rotation < 4; ++rotation) {
            IsoCamera one{64, 32, 12, rotation};
            one.width = 20;
            one.height = 7;
            IsoCamera zoomed = one;
            zoomed.zoom = zoom;
            EXPECT_DOUBLE_EQ(zoomed.drawn_tile_width(), 64 * zoom);
            EXPECT_DOUBLE_EQ(zoomed.drawn_tile_width(), 2 * zoomed.drawn_tile_height());
            for (int x = -3; x < 23; x += 5)
                for (int y = -3; y < 10; y += 4) {
                    const ScreenPos a = one.to_screen(x, y);
                    const ScreenPos b = zoomed.to_screen(x, y);
                    EXPECT_NEAR(b.x, a.x * zoom, 1e-9) << zoom;
                    EXPECT_NEAR(b.y, a.y * zoom, 1e-9) << zoom;
                    EXPECT_EQ(zoomed.depth(x, y), one.depth(x, y)) << "the order does not change with the zoom";
                    EXPECT_NEAR(zoomed.tile_centre(x, y).y - b.y, 16 * zoom, 1e-12);
                }
        }
    }
    IsoCamera iso{64, 32};
    iso.zoom = 0.3;
    EXPECT_NEAR(iso.to_screen(10, 0).x, 96.0, 1e-9);
    EXPECT_NEAR(iso.to_screen(10, 0).y, 48.0, 1e-9);
    EXPECT_NEAR(iso.to_screen(0, 40).x, -384.0, 1e-9);
    // Dyadic zooms are exact.
    iso.zoom = 0.5;
    EXPECT_EQ(iso.to_screen(7, 2), (ScreenPos{80, 72}));
    iso.zoom = 2;
    EXPECT_EQ(iso.to_screen(7, 2), (ScreenPos{320, 288}));
}

}  // namespace
