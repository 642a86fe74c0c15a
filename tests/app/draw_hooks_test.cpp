// The farm's look on a real offscreen surface: tile diamonds and their colour, plant stems, the
// player's dot, and what the hooks leave alone.
#include "app/draw_hooks.hpp"

#include <gtest/gtest.h>

#include <any>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "tarvelune/graphics/draw.hpp"
#include "tarvelune/graphics/surface.hpp"
#include "tests/support/hook_lists.hpp"

namespace {

using gfx::Color;
using gfx::ScreenPos;

constexpr Color BLACK{0, 0, 0};
constexpr Color OUTLINE{20, 20, 20};
constexpr Color STEM{0, 200, 80};
constexpr Color DOT{255, 50, 50};
constexpr Color GREY{200, 200, 200};

using Hook = bool (*)(gfx::Surface&, std::string_view, ScreenPos, const std::any&);

// Every pixel of the box [x0, x1] × [y0, y1] for which `in` says so has `color`; every other
// pixel of a margin of 3 around it is black. Pixels off the surface are skipped.
template <typename In>
testing::AssertionResult shape(const gfx::Surface& s, int x0, int y0, int x1, int y1, Color color, In in) {
    // The margin is what catches a shape drawn one pixel too large; checking the box alone would
    // miss it.
    for (int y = y0 - 3; y <= y1 + 3; ++y)
        for (int x = x0 - 3; x <= x1 + 3; ++x) {
            if (x < 0 || y < 0 || x >= s.width() || y >= s.height()) continue;
            const bool inside = x >= x0 && x <= x1 && y >= y0 && y <= y1 && in(x, y);
            const Color want = inside ? color : BLACK;
            // Stops at the first wrong pixel and names it, in row order from the top.
            if (s.pixel(x, y) != want)
                return testing::AssertionFailure() << "pixel (" << x << ", " << y << ")";
        }
    return testing::AssertionSuccess();
}

int count_not_black(const gfx::Surface& s) {
    int count = 0;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) count += s.pixel(x, y) != BLACK;
    return count;
}

// Each test gets a fixture of its own, so nothing drawn in one shows in the next. Tests that do
// not fill first rely on a new surface comparing equal to black.
class Hooks : public testing::Test {
protected:
    gfx::Surface surface = gfx::Surface::create(1280, 720);
};

// An anchor of (640, 180) is the top vertex: with half-axes of 32 and 16 the centre falls at (640,
// 196) and the bottom vertex at (640, 212).
TEST_F(Hooks, TileIsAnOutlinedDiamondHangingFromTheAnchor) {
    ASSERT_TRUE(app::draw_tile(surface, "tile", {640, 180}, 100));
    const Color fill{100, 100, 50};
    // Distance from the diamond's centre (640, 196) in diamond units: 1 on the boundary.
    auto reach = [](int x, int y) { return std::abs(x - 640) / 32.0 + std::abs(y - 196) / 16.0; };

    // Pixels with a reach between 0.8 and 1.07 are not checked here, since the outline's steps may
    // leave either colour there. Half a pixel off in both directions adds 0.5/32 + 0.5/16, about
    // 0.047, which stays under the 1.07 bound.
    for (int y = 177; y <= 215; ++y)
        for (int x = 605; x <= 675; ++x) {
            const Color got = surface.pixel(x, y);
            if (x < 608 || x > 672 || y < 180 || y > 212) {
                ASSERT_EQ(got, BLACK) << x << ", " << y << " lies outside x 608-672, y 180-212";
            } else if (reach(x, y) <= 0.8) {
                ASSERT_EQ(got, fill) << x << ", " << y;
            } else if (reach(x, y) > 1.07) {  // a line's pixels stray half a pixel
                ASSERT_EQ(got, BLACK) << x << ", " << y;
            }
        }
    // The outline over the fill: vertices and the middles of the edges.
    const std::pair<int, int> edge[] = {{640, 180}, {672, 196}, {640, 212}, {608, 196},
                                        {656, 188}, {656, 204}, {624, 204}, {624, 188}};
    // Each of these has a reach of exactly 1: (656, 188) gives 16/32 + 8/16.
    for (const auto& [x, y] : edge) EXPECT_EQ(surface.pixel(x, y), OUTLINE) << x << ", " << y;
}

// Reads the red back from the tile's centre, well inside the outline, while green and blue stay at
// 100 and 50.
TEST_F(Hooks, TileRedIsTheEcoValueHeldTo50Through255) {
    struct Case {
        std::string title;
        std::any data;
        std::uint8_t red;
    };
    // Values sit at, just inside and beyond both bounds, with the int extremes to show that
    // clamping does not wrap. Only an int held in the std::any counts: 100.0 and 100L give 50, as
    // an empty one does.
    const Case cases[] = {
        {"100", 100, 100},
        {"51", 51, 51},
        {"50", 50, 50},
        {"49", 49, 50},
        {"0", 0, 50},
        {"-1", -1, 50},
        {"INT_MIN", INT_MIN, 50},
        {"255", 255, 255},
        {"256", 256, 255},
        {"300", 300, 255},
        {"INT_MAX", INT_MAX, 255},
        {"no value", std::any{}, 50},
        {"a double", 100.0, 50},
        {"a long", 100L, 50},
        {"text", std::string("100"), 50},
    };
    for (const Case& c : cases) {
        // Clearing first keeps the previous case's tile from passing for this one's.
        gfx::fill(surface, BLACK);
        EXPECT_TRUE(app::draw_tile(surface, "tile", {640, 180}, c.data));
        EXPECT_EQ(surface.pixel(640, 196), (Color{c.red, 100, 50})) << c.title;
    }
}

// The stem is 10 wide and 20 tall and ends on the row above the anchor: for (640, 180) it covers x
// 635 to 644 and y 160 to 179.
TEST_F(Hooks, PlantIsAStemStandingOnTheAnchor) {
    struct Case {
        ScreenPos anchor;
        int x, y;  // the anchor cut toward zero
    };
    // The fractions tell cutting from rounding: 640.9 must give 640, where rounding would give
    // 641.
    const Case cases[] = {{{640, 180}, 640, 180}, {{640.9, 180.7}, 640, 180}, {{20.5, 30.99}, 20, 30}};
    int marker = 0;
    for (const Case& c : cases) {
        gfx::fill(surface, BLACK);
        ASSERT_TRUE(app::draw_plante(surface, "plante", c.anchor, &marker));
        EXPECT_TRUE(shape(surface, c.x - 5, c.y - 20, c.x + 4, c.y - 1, STEM, [](int, int) { return true; }))
            << c.anchor.x << ", " << c.anchor.y;
    }
}

TEST_F(Hooks, PlayerIsADiscCentredOnTheAnchor) {
    struct Case {
        ScreenPos anchor;
        int x, y;
    };
    // The negative anchor tells cutting toward zero from rounding down: -2.5 must give -2, not -3.
    // It also puts part of the disc off the left edge, and shape() skips those pixels.
    const Case cases[] = {{{640, 180}, 640, 180}, {{640.9, 180.7}, 640, 180}, {{-2.5, 300.5}, -2, 300}};
    int marker = 0;
    for (const Case& c : cases) {
        gfx::fill(surface, BLACK);
        ASSERT_TRUE(app::draw_player(surface, "player", c.anchor, &marker));
        // Radius 10 with the boundary included: an offset of (8, 6) gives 100 and is painted, (10,
        // 1) gives 101 and is not.
        const auto disc = [&](int x, int y) { return (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) <= 100; };
        EXPECT_TRUE(shape(surface, c.x - 10, c.y - 10, c.x + 10, c.y + 10, DOT, disc))
            << c.anchor.x << ", " << c.anchor.y;
    }
}

// Anchors with no pixel, or very far off, are taken without drawing or failing.
TEST_F(Hooks, FarOffAnchorsDrawNothingVisible) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    // NaN, the infinities, 1e300 and -3e9 do not fit an int, so converting them unchecked would be
    // undefined behaviour. (5000, 5000) does fit and is merely off the surface.
    const ScreenPos anchors[] = {{std::nan(""), 100}, {100, std::nan("")}, {1e300, -1e300},
                                 {-inf, inf}, {-3e9, 100}, {5000, 5000}};
    const std::pair<Hook, const char*> hooks[] = {
        {app::draw_tile, "tile"}, {app::draw_plante, "plante"}, {app::draw_player, "player"}};
    // The hooks must still return true: the kind is theirs even when no pixel shows.
    for (const auto& [hook, kind] : hooks)
        for (const ScreenPos& anchor : anchors) EXPECT_TRUE(hook(surface, kind, anchor, 100)) << kind;
    EXPECT_EQ(count_not_black(surface), 0);
}

TEST_F(Hooks, EachHookDeclinesOtherKindsWithoutDrawing) {
    const std::pair<Hook, std::string> hooks[] = {
        {app::draw_tile, "tile"}, {app::draw_plante, "plante"}, {app::draw_player, "player"}};
    // Besides the three real kinds and the empty one, these are near misses in case, in a letter
    // more or less and in a trailing space, so a hook that compares loosely fails.
    const std::string kinds[] = {"tile", "plante", "player", "", "Tile", "tiles", "plant", "player "};
    for (const auto& [hook, own] : hooks)
        for (const std::string& kind : kinds) {
            if (kind == own) continue;
            EXPECT_FALSE(hook(surface, kind, {640, 180}, 100)) << own << " asked for \"" << kind << '"';
        }
    // Nothing is cleared between the calls, so one count at the end covers them all.
    EXPECT_EQ(count_not_black(surface), 0);
}

// Registered as the game does it, through the renderer: the farm's items take their hooks, an
// unknown kind still gets the grey marker.
class Registered : public Hooks {
protected:
    // gtest constructs the fixture before it calls SetUp, so `hooks` already exists when the
    // game's hooks are registered.
    void SetUp() override { app::register_draw_hooks(); }

    support::EmptyHookLists hooks;
    // Members are initialised in the order declared, so both cameras must stay above the renderer
    // built from them.
    engine::IsoCamera iso{64, 32};
    engine::Camera camera{1280, 720};
    engine::IsoRenderer renderer{camera, iso};
};

// Places follow from the 64 by 32 tiles: (0, 0) is anchored at (640, 180), one step in x adds (32,
// 16), and (5, 5) lands at (640, 340), where the marker is looked for.
TEST_F(Registered, UnknownKindsFallThroughToTheGreyMarker) {
    int plant = 0;
    const std::vector<engine::DrawItem> items{
        {"tile", 0, 0, 100}, {"tile", 1, 0, 100}, {"rock", 5, 5, &plant}, {"plante", 0, 0, &plant}};
    renderer.render(surface, items);
    EXPECT_EQ(surface.pixel(640, 196), (Color{100, 100, 50})) << "tile (0, 0)";
    EXPECT_EQ(surface.pixel(672, 212), (Color{100, 100, 50})) << "tile (1, 0)";
    // (656, 204) is the middle of the first tile's lower right edge and of the second's upper left
    // one.
    EXPECT_EQ(surface.pixel(656, 204), OUTLINE) << "the edge the two tiles share";
    // The plant shares the first tile's anchor, so its stem spans y 160 to 179, above both tiles.
    EXPECT_EQ(surface.pixel(640, 170), STEM);
    // Apart from the centre, the offsets lie exactly 5 pixels out, (-3, 4) by 9 + 16 = 25; the
    // black pixel checked next is 6 out, which pins the marker's radius.
    for (const auto& [dx, dy] : {std::pair{0, 0}, {5, 0}, {0, -5}, {-3, 4}})
        EXPECT_EQ(surface.pixel(640 + dx, 340 + dy), GREY) << dx << ", " << dy;
    EXPECT_EQ(surface.pixel(646, 340), BLACK);
}

}  // namespace
