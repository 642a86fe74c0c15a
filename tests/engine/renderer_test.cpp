// The renderer on a real offscreen surface: depth order in every rotation, the hook chain, the
// grey marker, and items the surface cannot show.
#include "tarvelune/engine/renderer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "tarvelune/graphics/draw.hpp"
#include "tarvelune/graphics/surface.hpp"
#include "tests/support/hook_lists.hpp"

namespace {

using engine::DrawItem;
using engine::GridPos;
using engine::ScreenPos;
using gfx::Color;

constexpr Color BLACK{0, 0, 0};
constexpr Color GREY{200, 200, 200};
constexpr Color RED{220, 0, 0};
constexpr Color BLUE{0, 0, 220};
constexpr Color GREEN{0, 220, 0};

// Hooks that paint a square of the item's colour (its data), size 2 * half + 1, around an
// offset from the anchor.
bool paint(gfx::Surface& surface, ScreenPos pos, const std::any& data, int dx, int dy, int half) {
    const Color color = std::any_cast<Color>(data);
    gfx::fill_rect(surface, color, static_cast<int>(pos.x) + dx - half,
                   static_cast<int>(pos.y) + dy - half, 2 * half + 1, 2 * half + 1);
    return true;
}

bool paint_square(gfx::Surface& surface, std::string_view kind, ScreenPos pos, const std::any& data) {
    return kind == "square" && paint(surface, pos, data, 0, 0, 40);
}

// Whether exactly the pixels of the disc of radius r around (cx, cy) have `color`, looking at
// the disc's box and a pixel beyond it.
testing::AssertionResult disc_at(const gfx::Surface& surface, int cx, int cy, int r, Color color) {
    for (int y = cy - r - 1; y <= cy + r + 1; ++y)
        for (int x = cx - r - 1; x <= cx + r + 1; ++x) {
            if (x < 0 || y < 0 || x >= surface.width() || y >= surface.height()) continue;
            const bool inside = (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
            if ((surface.pixel(x, y) == color) != inside)
                return testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << (inside ? "not " : "")
                       << "the disc's colour";
        }
    return testing::AssertionSuccess();
}

int count_not(const gfx::Surface& surface, Color color) {
    int count = 0;
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x) count += surface.pixel(x, y) != color;
    return count;
}

// Two overlapping squares: the one drawn last owns the overlap.
struct Overlap {
    int rotation;
    GridPos first;   // listed first
    GridPos second;  // listed second
    Color on_top;    // RED for the first item, BLUE for the second
};

// The hook list is process-wide; each test starts with none and gives the list back afterwards.
class Renderer : public testing::Test {
protected:

    // Renders the pair and reads the pixel halfway between their anchors.
    Color overlap_colour(const Overlap& o) {
        iso.rotation = o.rotation;
        const std::vector<DrawItem> items{{"square", o.first.x, o.first.y, RED},
                                          {"square", o.second.x, o.second.y, BLUE}};
        renderer.render(surface, items);
        const ScreenPos a = camera.apply(iso.to_screen(o.first.x, o.first.y));
        const ScreenPos b = camera.apply(iso.to_screen(o.second.x, o.second.y));
        return surface.pixel(static_cast<int>((a.x + b.x) / 2), static_cast<int>((a.y + b.y) / 2));
    }

    support::EmptyHookLists hooks;
    gfx::Surface surface = gfx::Surface::create(1280, 720);
    engine::IsoCamera iso{64, 32};
    engine::Camera camera{1280, 720};
    engine::IsoRenderer renderer{camera, iso};
};

TEST_F(Renderer, WithoutHooksEveryItemIsAGreyMarker) {
    const std::vector<DrawItem> items{{"tile", 0, 0, 100}, {"player", 3, 2, {}}, {"?", 11, 11, {}}};
    renderer.render(surface, items);
    EXPECT_TRUE(disc_at(surface, 640, 180, 5, GREY));
    EXPECT_TRUE(disc_at(surface, 672, 260, 5, GREY));
    EXPECT_TRUE(disc_at(surface, 640, 532, 5, GREY));
    EXPECT_EQ(count_not(surface, BLACK), 3 * 81) << "three discs of radius 5 and nothing else";
}

// Anchors on half pixels, either side of zero, are cut toward zero, not rounded or floored.
TEST_F(Renderer, MarkerCentreIsTheAnchorCutTowardZero) {
    struct Case {
        ScreenPos scroll;
        int cx, cy;
    };
    const Case cases[] = {
        {{640, 180}, 671, 195},     // anchor (671.5, 195.5)
        {{-34, 84.5}, -2, 100},     // anchor (-2.5, 100)
        {{10, -18.25}, 41, -2},     // anchor (41.5, -2.75)
    };
    iso = {63, 31};
    for (const Case& c : cases) {
        gfx::fill(surface, BLACK);
        camera.scroll = c.scroll;
        const std::vector<DrawItem> items{{"x", 1, 0, {}}};
        renderer.render(surface, items);
        EXPECT_TRUE(disc_at(surface, c.cx, c.cy, 5, GREY)) << c.cx << ", " << c.cy;
    }
}

TEST_F(Renderer, EmptyListDrawsNothing) {
    int asked = 0;
    engine::on_draw([&](gfx::Surface&, std::string_view, ScreenPos, const std::any&) {
        ++asked;
        return false;
    });
    renderer.render(surface, {});
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(count_not(surface, BLACK), 0);
}

TEST_F(Renderer, EqualDepthsKeepListOrder) {
    engine::on_draw(paint_square);
    const Overlap cases[] = {
        {0, {5, 5}, {5, 5}, BLUE},  // one cell
        {0, {5, 5}, {6, 4}, BLUE},  // two cells, depth 10 both
        {0, {6, 4}, {5, 5}, BLUE},
        {1, {5, 5}, {6, 6}, BLUE},
        {2, {4, 6}, {5, 5}, BLUE},
        {3, {6, 6}, {5, 5}, BLUE},
    };
    for (const Overlap& o : cases) {
        gfx::fill(surface, BLACK);
        iso.rotation = o.rotation;
        ASSERT_EQ(iso.depth(o.first.x, o.first.y), iso.depth(o.second.x, o.second.y));
        EXPECT_EQ(overlap_colour(o), o.on_top) << "rotation " << o.rotation;
    }
}

// The nearer cell is drawn over the farther one even when listed first, in every orientation.
TEST_F(Renderer, DeeperItemsAreDrawnLaterInEveryRotation) {
    engine::on_draw(paint_square);
    const Overlap cases[] = {
        {0, {6, 5}, {5, 5}, RED},  {0, {5, 5}, {6, 5}, BLUE},
        {1, {5, 6}, {5, 5}, RED},  {1, {6, 5}, {5, 5}, BLUE},
        {2, {4, 5}, {5, 5}, RED},  {2, {6, 5}, {5, 5}, BLUE},
        {3, {6, 5}, {5, 5}, RED},  {3, {5, 6}, {5, 5}, BLUE},
    };
    for (const Overlap& o : cases) {
        gfx::fill(surface, BLACK);
        EXPECT_EQ(overlap_colour(o), o.on_top)
            << "rotation " << o.rotation << ", (" << o.first.x << ", " << o.first.y << ") first";
    }
}

// Over a whole shuffled farm with repeated cells (well past the size where a sort is plain
// insertion), the drawing order is the list's stable order by depth; also when a few cells lie
// so far off that their depths span thousands of values.
TEST_F(Renderer, OrderIsStableOverAWholeFarm) {
    std::vector<DrawItem> farm;
    for (int round = 0; round < 3; ++round)
        for (int x = 0; x < 12; ++x)
            for (int y = 0; y < 12; ++y) farm.push_back({"cell", x, y, {}});
    std::vector<DrawItem> scattered = farm;
    for (const GridPos cell : {GridPos{-5000, 3}, GridPos{4000, 4000}, GridPos{2, -900}, GridPos{-5000, 3}})
        scattered.push_back({"cell", cell.x, cell.y, {}});

    std::vector<std::size_t> drawn;
    engine::on_draw([&](gfx::Surface&, std::string_view, ScreenPos, const std::any& data) {
        drawn.push_back(std::any_cast<std::size_t>(data));
        return true;
    });
    for (std::vector<DrawItem>* items : {&farm, &scattered}) {
        std::shuffle(items->begin(), items->end(), std::mt19937(7));
        for (std::size_t i = 0; i < items->size(); ++i) (*items)[i].data = i;
        for (int rotation = 0; rotation < 4; ++rotation) {
            iso.rotation = rotation;
            std::vector<std::size_t> expected(items->size());
            std::iota(expected.begin(), expected.end(), 0);
            std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) {
                const DrawItem& p = (*items)[a];
                const DrawItem& q = (*items)[b];
                return iso.depth(p.gx, p.gy) < iso.depth(q.gx, q.gy);
            });
            drawn.clear();
            renderer.render(surface, *items);
            EXPECT_EQ(drawn, expected) << items->size() << " items, rotation " << rotation;
        }
    }
}

// Depths that spread over about as many whole numbers as the counting sort has buckets: just
// inside its range, at its very edge, and just past it, where the plain sort takes over. At
// the edge the deepest item falls in the last bucket; a bound off by one writes past the
// counts (AddressSanitizer stops it) or misplaces that item.
TEST_F(Renderer, OrderIsStableWhereTheDepthsSpanTheCountingRangeExactly) {
    std::vector<std::size_t> drawn;
    engine::on_draw([&](gfx::Surface&, std::string_view, ScreenPos, const std::any& data) {
        drawn.push_back(std::any_cast<std::size_t>(data));
        return true;
    });
    for (const int spread : {510, 511, 512, 513}) {
        // In rotation 0 a cell's depth is x + y: spread + 1 distinct depths from 0 to spread.
        std::vector<DrawItem> items;
        for (const int x : {spread, 0, spread / 2, spread, 0, spread - 1, 1})
            items.push_back({"cell", x, 0, items.size()});
        std::vector<std::size_t> expected(items.size());
        std::iota(expected.begin(), expected.end(), 0);
        std::stable_sort(expected.begin(), expected.end(),
                         [&](std::size_t a, std::size_t b) { return items[a].gx < items[b].gx; });
        drawn.clear();
        renderer.render(surface, items);
        EXPECT_EQ(drawn, expected) << "depths 0 to " << spread;
    }
}

// Hooks that paint beside the anchor, so the grey marker (on the anchor) stays visible.
engine::DrawHook painter(Color color, int dx, bool taken) {
    return [=](gfx::Surface& s, std::string_view, ScreenPos pos, const std::any&) {
        gfx::fill_rect(s, color, static_cast<int>(pos.x) + dx, static_cast<int>(pos.y), 4, 4);
        return taken;
    };
}

TEST_F(Renderer, HooksAreAskedInOrderUntilOneTakesTheItem) {
    struct Case {
        std::string title;
        std::vector<bool> taken;  // what each hook returns; hook k paints at x 640 + 20 * (k + 1)
        std::vector<bool> painted;
        bool marker;
    };
    const Case cases[] = {
        {"first takes it", {true, true}, {true, false}, false},
        {"draws, declines, the next takes it", {false, true, false}, {true, true, false}, false},
        {"all decline after drawing", {false, false}, {true, true}, true},
    };
    const Color colours[] = {RED, GREEN, BLUE};
    for (const Case& c : cases) {
        hooks.clear();
        gfx::fill(surface, BLACK);
        for (std::size_t k = 0; k < c.taken.size(); ++k)
            engine::on_draw(painter(colours[k], 20 * static_cast<int>(k + 1), c.taken[k]));
        const std::vector<DrawItem> items{{"x", 0, 0, {}}};
        renderer.render(surface, items);
        for (std::size_t k = 0; k < c.painted.size(); ++k)
            EXPECT_EQ(surface.pixel(640 + 20 * static_cast<int>(k + 1), 180) == colours[k], c.painted[k])
                << c.title << ", hook " << k;
        EXPECT_EQ(static_cast<bool>(disc_at(surface, 640, 180, 5, GREY)), c.marker) << c.title;
    }
}

TEST_F(Renderer, LaterRegisteredHooksPaintOver) {
    // Both paint the same spot and decline; the one registered last is seen.
    for (const auto& [first, second] : {std::pair{RED, BLUE}, std::pair{BLUE, RED}}) {
        hooks.clear();
        engine::on_draw(painter(first, 20, false));
        engine::on_draw(painter(second, 20, false));
        const std::vector<DrawItem> items{{"x", 0, 0, {}}};
        renderer.render(surface, items);
        EXPECT_EQ(surface.pixel(660, 180), second);
    }
}

// Brightens the pixel beside the anchor by 60 each time it is asked.
bool brighten(gfx::Surface& s, std::string_view, ScreenPos pos, const std::any&) {
    const int x = static_cast<int>(pos.x) + 20;
    const int y = static_cast<int>(pos.y);
    const Color now = s.pixel(x, y);
    gfx::fill_rect(s, {static_cast<std::uint8_t>(now.r + 60), 0, 0}, x, y, 1, 1);
    return false;
}

TEST_F(Renderer, TheSameHookRegisteredTwiceIsAskedTwice) {
    const engine::DrawHook returned = engine::on_draw(brighten);
    ASSERT_NE(returned.target<decltype(&brighten)>(), nullptr);
    EXPECT_EQ(*returned.target<decltype(&brighten)>(), &brighten) << "returned unchanged";
    engine::on_draw(brighten);
    ASSERT_EQ(engine::draw_hooks().size(), 2u);

    const std::vector<DrawItem> items{{"x", 0, 0, {}}, {"x", 4, 1, {}}};
    renderer.render(surface, items);
    EXPECT_EQ(surface.pixel(660, 180), (Color{120, 0, 0}));
    EXPECT_EQ(surface.pixel(660 + 96, 180 + 80), (Color{120, 0, 0}));
}

// A hook that registers another while it is being asked: the newcomer is asked from then on.
// The running hook is small enough to live inside the list itself, so growing the list under
// it would pull its captures away while it still uses them.
TEST_F(Renderer, AHookMayRegisterAHookWhileBeingAsked) {
    hooks.clear();  // no spare room in the list: growing it moves what it holds
    std::vector<int> asked;
    engine::on_draw([&asked](gfx::Surface&, std::string_view, ScreenPos, const std::any&) {
        if (asked.empty())
            engine::on_draw([&asked](gfx::Surface&, std::string_view, ScreenPos, const std::any&) {
                asked.push_back(2);
                return true;
            });
        asked.push_back(1);
        return false;
    });
    const std::vector<DrawItem> items{{"x", 0, 0, {}}, {"x", 1, 0, {}}};
    renderer.render(surface, items);
    EXPECT_EQ(asked, (std::vector<int>{1, 2, 1, 2}));
    EXPECT_EQ(engine::draw_hooks().size(), 2u);
}

// Off-surface anchors are offered to the hooks like any other; what shows is clipped.
TEST_F(Renderer, ItemsOffTheSurfaceAreOfferedAndClipped) {
    int asked = 0;
    engine::on_draw([&](gfx::Surface&, std::string_view, ScreenPos, const std::any&) {
        ++asked;
        return false;
    });
    struct Case {
        ScreenPos scroll;
        GridPos cell;
        int visible;  // grey pixels left on the surface
    };
    constexpr double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {{640, 180}, {-100, -100}, 0},  // anchor (640, -3020)
        {{640, 180}, {60, -40}, 0},     // anchor (3840, 500)
        {{0, 0}, {0, 0}, 26},           // the quarter disc right of and below the anchor
        {{-3, 100}, {0, 0}, 17},        // columns 0 to 2: the disc's last three
        {{1282, 719}, {0, 0}, 10},      // the corner of the disc left of and above the anchor
        {{1286, 719}, {0, 0}, 0},
        {{1e300, -1e300}, {0, 0}, 0},
        {{inf, 0}, {0, 0}, 0},
        {{std::nan(""), 100}, {0, 0}, 0},
    };
    for (const Case& c : cases) {
        gfx::fill(surface, BLACK);
        camera.scroll = c.scroll;
        asked = 0;
        const std::vector<DrawItem> items{{"x", c.cell.x, c.cell.y, {}}};
        renderer.render(surface, items);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(count_not(surface, BLACK), c.visible) << c.scroll.x << ", " << c.scroll.y;
    }
}

}  // namespace
