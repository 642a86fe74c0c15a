// Parts of a surface: a clip rectangle every drawing operation keeps to, the picture moved
// within an area, and the account of what was drawn since the picture was last shown.
#include "tarvelune/graphics/surface.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "tarvelune/graphics/draw.hpp"

namespace {

using gfx::Color;
using gfx::Rect;
using gfx::ScreenPos;

constexpr int W = 48;
constexpr int H = 32;

// A pattern that tells a pixel from its neighbours, even with RGB565's low bits lost.
Color pattern(int x, int y) {
    return {std::uint8_t(x * 53 + y * 17), std::uint8_t(x * 29 + y * 71), std::uint8_t(x * 11 + y * 97)};
}

void paint_pattern(gfx::Surface& surface) {
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x) gfx::fill_rect(surface, pattern(x, y), x, y, 1, 1);
}

bool inside(Rect r, int x, int y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }

struct Op {
    const char* name;
    std::function<void(gfx::Surface&)> draw;
};

// Every drawing operation, over the whole surface and past its edges, convex and not, whole and
// fractional corners, thin and thick lines.
const std::vector<Op>& ops() {
    static const std::vector<Op> all{
        {"fill", [](gfx::Surface& s) { gfx::fill(s, {250, 10, 10}); }},
        {"whole diamond",
         [](gfx::Surface& s) {
             const std::array<ScreenPos, 4> p{{{24, -4}, {60, 16}, {24, 36}, {-12, 16}}};
             gfx::fill_polygon(s, {10, 250, 10}, p);
         }},
        {"fractional diamond",
         [](gfx::Surface& s) {
             const std::array<ScreenPos, 4> p{{{24.5, 1.25}, {44.75, 16}, {24, 30.5}, {3.3, 16.1}}};
             gfx::fill_polygon(s, {10, 250, 10}, p);
         }},
        {"concave polygon",
         [](gfx::Surface& s) {
             const std::array<ScreenPos, 5> p{{{0, 0}, {47, 3}, {20, 12}, {40, 31}, {2, 28}}};
             gfx::fill_polygon(s, {10, 10, 250}, p);
         }},
        {"outline",
         [](gfx::Surface& s) {
             const std::array<ScreenPos, 4> p{{{24, 0}, {50, 16}, {24, 31}, {-3, 16}}};
             gfx::draw_polygon(s, {250, 250, 10}, p, 1);
         }},
        {"thick outline",
         [](gfx::Surface& s) {
             const std::array<ScreenPos, 3> p{{{3, 3}, {44, 8}, {20, 29}}};
             gfx::draw_polygon(s, {250, 10, 250}, p, 4);
         }},
        {"rectangle", [](gfx::Surface& s) { gfx::fill_rect(s, {10, 250, 250}, -5, 4, 50, 40); }},
        {"circle", [](gfx::Surface& s) { gfx::fill_circle(s, {200, 100, 0}, 20, 14, 17); }},
    };
    return all;
}

class SurfaceAreas : public testing::TestWithParam<gfx::PixelLayout> {};

// Under a clip, each operation leaves every pixel outside it as it was and draws inside it
// exactly what it draws without one.
TEST_P(SurfaceAreas, EveryDrawingKeepsToTheClip) {
    const std::array<Rect, 5> clips{{{10, 6, 20, 9}, {0, 0, 1, 32}, {40, 20, 30, 30}, {-5, -5, 12, 8}, {47, 31, 1, 1}}};
    for (const Op& op : ops())
        for (const Rect clip : clips) {
            SCOPED_TRACE(std::string(op.name) + ", clip " + std::to_string(clip.x) + " " + std::to_string(clip.y));
            gfx::Surface free = gfx::Surface::create(W, H, GetParam());
            gfx::Surface clipped = gfx::Surface::create(W, H, GetParam());
            gfx::Surface untouched = gfx::Surface::create(W, H, GetParam());
            paint_pattern(untouched);
            paint_pattern(free);
            paint_pattern(clipped);
            op.draw(free);
            clipped.set_clip(clip);
            EXPECT_EQ(clipped.clip(), gfx::intersection(clip, clipped.bounds()));
            op.draw(clipped);
            clipped.clear_clip();
            EXPECT_EQ(clipped.clip(), clipped.bounds());
            int wrong = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const Color want = inside(clip, x, y) ? free.pixel(x, y) : untouched.pixel(x, y);
                    wrong += clipped.pixel(x, y) != want;
                }
            EXPECT_EQ(wrong, 0);
        }
}

// Each pixel of the area whose source lies on the surface takes the source's old colour; the
// rest stays, for steps in every direction, areas cut by the edges, and steps too long to keep
// anything.
TEST_P(SurfaceAreas, MovingPixelsTakesEachFromItsSource) {
    struct Case {
        Rect area;
        int dx, dy;
    };
    const Case cases[] = {
        {{0, 0, W, H}, 3, 0},    {{0, 0, W, H}, -3, 0},   {{0, 0, W, H}, 0, 5},   {{0, 0, W, H}, 0, -5},
        {{0, 0, W, H}, 7, -2},   {{0, 0, W, H}, -7, 11},  {{5, 4, 20, 10}, 2, 3}, {{5, 4, 20, 10}, -4, -3},
        {{-10, -10, 30, 90}, 1, 1}, {{0, 0, W, H}, W, 0}, {{0, 0, W, H}, 0, -H},  {{0, 0, W, H}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
        gfx::Surface surface = gfx::Surface::create(W, H, GetParam());
        gfx::Surface untouched = gfx::Surface::create(W, H, GetParam());
        paint_pattern(surface);
        paint_pattern(untouched);
        surface.move_pixels(c.area, c.dx, c.dy);
        int wrong = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const int sx = x - c.dx;
                const int sy = y - c.dy;
                const bool moved = inside(c.area, x, y) && sx >= 0 && sx < W && sy >= 0 && sy < H;
                wrong += surface.pixel(x, y) != (moved ? untouched.pixel(sx, sy) : untouched.pixel(x, y));
            }
        EXPECT_EQ(wrong, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, SurfaceAreas, testing::Values(gfx::PixelLayout::rgb888, gfx::PixelLayout::rgb565),
                         [](const testing::TestParamInfo<gfx::PixelLayout>& info) {
                             return info.param == gfx::PixelLayout::rgb888 ? std::string("rgb888")
                                                                           : std::string("rgb565");
                         });

// The notes account for the drawing only as an unbroken chain from the version last shown.
TEST(SurfaceChanges, CountOnlyAsAnUnbrokenChainFromTheLastShown) {
    gfx::Surface surface = gfx::Surface::create(W, H);
    const auto draw_noted = [&](Rect area) {
        const std::uint64_t since = surface.version();
        gfx::fill_rect(surface, {1, 2, 3}, area.x, area.y, area.w, area.h);
        surface.note_changes(area, since);
    };
    draw_noted({1, 1, 2, 2});
    EXPECT_FALSE(surface.changes_known()) << "nothing shown yet: the whole surface is new";

    surface.changes_shown();
    EXPECT_TRUE(surface.changes_known());
    EXPECT_TRUE(surface.changed_areas().empty());
    draw_noted({1, 1, 2, 2});
    draw_noted({5, 6, 3, 4});
    const std::uint64_t since = surface.version();
    gfx::fill_rect(surface, {1, 2, 3}, 0, 9, 1, 1);
    gfx::fill_rect(surface, {1, 2, 3}, 9, 0, 1, 1);
    const std::array<Rect, 3> two{{{0, 9, 1, 1}, {}, {9, 0, 1, 1}}};  // the empty one is dropped
    surface.note_changes(two, since);
    ASSERT_TRUE(surface.changes_known());
    EXPECT_EQ(std::vector<Rect>(surface.changed_areas().begin(), surface.changed_areas().end()),
              (std::vector<Rect>{{1, 1, 2, 2}, {5, 6, 3, 4}, {0, 9, 1, 1}, {9, 0, 1, 1}}));

    gfx::fill_rect(surface, {9, 9, 9}, 0, 0, 1, 1);  // drawn, not noted
    EXPECT_FALSE(surface.changes_known());
    draw_noted({7, 7, 1, 1});  // the chain stays broken until the picture is shown
    EXPECT_FALSE(surface.changes_known());

    surface.changes_shown();
    const std::uint64_t stale = surface.version();
    gfx::fill_rect(surface, {9, 9, 9}, 0, 0, 1, 1);
    surface.note_changes({0, 0, 1, 1}, stale);  // from the last shown version: accounted
    EXPECT_TRUE(surface.changes_known());
    gfx::fill_rect(surface, {9, 9, 9}, 2, 0, 1, 1);
    surface.note_changes({2, 0, 1, 1}, stale);  // skips the drawing in between
    EXPECT_FALSE(surface.changes_known());
}

}  // namespace
