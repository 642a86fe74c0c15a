// Whole frames through IsoRenderer::render_frame: items beyond the surface skipped, the last
// picture moved by a scroll, nothing drawn for an unchanged one; always the pixels of a plain
// fill and render() of every item, with hooks that draw right up to the stated margin.
#include "tarvelune/engine/renderer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tarvelune/engine/tile_shape.hpp"
#include "tarvelune/graphics/draw.hpp"
#include "tarvelune/graphics/surface.hpp"
#include "tests/support/hook_lists.hpp"
#include "tests/support/surface_pixels.hpp"

namespace {

using engine::DrawItem;
using engine::FrameWork;
using engine::Reach;
using engine::ScreenPos;

constexpr gfx::Color BACKGROUND{30, 30, 30};
constexpr Reach REACH{40, 50, 30, 45};
constexpr int W = 320;
constexpr int H = 200;

// A tile's diamond and outline, and for a "tall" item a frame of one pixel around the whole
// reach: its corners are the farthest pixels the margin allows.
bool draw_tile(gfx::Surface& surface, std::string_view kind, ScreenPos pos, const std::any&) {
    if (kind != "tile") return false;
    const auto diamond = engine::tile_diamond(pos, 20, 10);
    gfx::fill_polygon(surface, {100, 100, 50}, diamond);
    gfx::draw_polygon(surface, {20, 20, 20}, diamond);
    return true;
}

// The pixel an anchor lies in, rounded down: moved by whole pixels with the anchor on either
// side of 0, as a hook's drawing must be for a moved picture to be the one drawn anew (cutting
// toward zero is not, between pixels).
std::optional<int> pixel_of(double v) { return gfx::whole_pixel(std::floor(v)); }

bool draw_tall(gfx::Surface& surface, std::string_view kind, ScreenPos pos, const std::any& data) {
    if (kind != "tall") return false;
    const auto x = pixel_of(pos.x);
    const auto y = pixel_of(pos.y);
    if (!x || !y) return true;
    const int shade = std::any_cast<int>(data);
    const gfx::Color color{std::uint8_t(shade), 200, std::uint8_t(255 - shade)};
    const int left = *x - REACH.left;
    const int top = *y - REACH.top;
    const int width = REACH.left + REACH.right + 1;
    const int height = REACH.top + REACH.bottom + 1;
    gfx::fill_rect(surface, color, left, top, width, 1);
    gfx::fill_rect(surface, color, left, top + height - 1, width, 1);
    gfx::fill_rect(surface, color, left, top, 1, height);
    gfx::fill_rect(surface, color, left + width - 1, top, 1, height);
    gfx::fill_circle(surface, color, *x, *y, 6);
    return true;
}

class Frames : public testing::TestWithParam<gfx::PixelLayout> {
protected:
    void SetUp() override {
        engine::on_draw(draw_tile);
        engine::on_draw(draw_tall);
        renderer.margin = REACH;
        // A 10 × 10 map, a few tall items on it and one off it, one item no hook takes.
        for (int x = 0; x < 10; ++x)
            for (int y = 0; y < 10; ++y) items.push_back({"tile", x, y, {}});
        for (int k = 0; k < 12; ++k) items.push_back({"tall", (k * 7) % 10, (k * 3) % 10, k * 20});
        items.push_back({"tall", 14, -3, 77});
        items.push_back({"unknown", 2, 8, {}});
    }

    // The reference: the whole surface filled, every item offered.
    const gfx::Surface& whole_redraw() {
        gfx::fill(expected, BACKGROUND);
        reference.render(expected, items);
        return expected;
    }

    support::EmptyHookLists hooks;
    gfx::Surface surface = gfx::Surface::create(W, H, GetParam());
    gfx::Surface expected = gfx::Surface::create(W, H, GetParam());
    engine::IsoCamera iso{20, 10, 10};
    engine::Camera camera{W, H};
    engine::IsoRenderer renderer{camera, iso};
    engine::IsoRenderer reference{camera, iso};
    std::vector<DrawItem> items;
};

// Items whose reach misses the surface are skipped; the picture is the same as with every item
// offered, in every rotation, whatever part of the map the scroll brings in.
TEST_P(Frames, SkippingItemsOffTheSurfaceChangesNoPixel) {
    const std::array<ScreenPos, 9> scrolls{{{160, 50}, {0, 0}, {-60, 100}, {360, -40}, {160, 250},
                                            {200, -150}, {-130, -70}, {160.5, 49.25}, {-101, 233}}};
    for (int rotation = 0; rotation < 4; ++rotation)
        for (const ScreenPos scroll : scrolls) {
            iso.rotation = rotation;
            camera.scroll = scroll;
            surface.mark_drawn();  // not the renderer's picture: drawn whole
            renderer.render_frame(surface, BACKGROUND, items);
            EXPECT_EQ(renderer.last_frame(), FrameWork::whole);
            EXPECT_EQ(support::first_differing_row(surface, whole_redraw()), -1)
                << "rotation " << rotation << ", scroll (" << scroll.x << ", " << scroll.y << ")";
        }
}

// Random steps, turns and changes: a step of the scroll alone, by whole pixels or by fractions
// (drawn at the scroll rounded), is moved on any tile, anchors between pixels included; a turn,
// a walk or a step past the surface is drawn whole; the same pixels either way; an unchanged
// frame draws nothing.
TEST_P(Frames, MovedFramesAreWholeRedraws) {
    struct Case {
        int tile_w, tile_h;
        bool fractional;  // steps of a fraction of a pixel
        bool moves;       // whether most frames are moved
    };
    for (const Case c : {Case{20, 10, false, true}, Case{21, 10, false, true}, Case{20, 11, false, true},
                         Case{20, 10, true, true}, Case{21, 11, true, true}}) {
        SCOPED_TRACE(std::to_string(c.tile_w) + " x " + std::to_string(c.tile_h) + (c.fractional ? ", fractional" : ""));
        iso.tile_width = c.tile_w;
        iso.tile_height = c.tile_h;
        iso.rotation = 0;
        camera.scroll = {160, 50};
        renderer.mark_changed();
        std::mt19937 random(7);
        int moved = 0;
        ScreenPos last_scroll = camera.drawn_scroll();
        for (int frame = 0; frame < 300; ++frame) {
            const int pick = int(random() % 100);
            const int rotation = iso.rotation;
            if (pick < 80) {
                const auto step = [&] { return int(random() % 61) - 30; };
                camera.scroll.x += step() + (c.fractional && random() % 2 ? 0.25 : 0.0);
                camera.scroll.y += step();
            } else if (pick < 84) {
                camera.scroll.x += (random() % 2 ? 1 : -1) * double(W + random() % 400);  // out of sight
            } else if (pick < 88) {
                camera.scroll = {160, 50};
            } else if (pick < 92) {
                iso.rotate(1);
            } else if (pick < 96) {
                items[100].gx = int(random() % 10);  // a tall item walks
                renderer.mark_changed();
            }  // else nothing changes
            const std::uint64_t before = surface.version();
            renderer.render_frame(surface, BACKGROUND, items);
            if (renderer.last_frame() == FrameWork::nothing) {
                EXPECT_EQ(surface.version(), before);
            }
            const ScreenPos drawn = camera.drawn_scroll();
            const bool stepped = drawn != last_scroll && std::abs(drawn.x - last_scroll.x) < W &&
                                 std::abs(drawn.y - last_scroll.y) < H;
            if (frame > 0 && pick < 88 && rotation == iso.rotation) {
                EXPECT_EQ(renderer.last_frame(), stepped ? FrameWork::moved : drawn == last_scroll ? FrameWork::nothing : FrameWork::whole)
                    << "frame " << frame;
            }
            moved += renderer.last_frame() == FrameWork::moved;
            last_scroll = drawn;
            ASSERT_EQ(support::first_differing_row(surface, whole_redraw()), -1) << "frame " << frame;
        }
        if (c.moves) {
            EXPECT_GT(moved, 150);
        }
    }
}

// Anything drawn on the surface since, a new background or a changed margin, and the frame is
// drawn whole, never moved over a picture that is not the renderer's.
TEST_P(Frames, ASurfaceNotAsTheRendererLeftItIsDrawnWhole) {
    camera.scroll = {160, 50};
    renderer.render_frame(surface, BACKGROUND, items);
    renderer.render_frame(surface, BACKGROUND, items);
    EXPECT_EQ(renderer.last_frame(), FrameWork::nothing);

    const auto step_then = [&](auto&& change) {
        camera.scroll.x += 10;
        change();
        renderer.render_frame(surface, BACKGROUND, items);
        return renderer.last_frame();
    };
    EXPECT_EQ(step_then([] {}), FrameWork::moved);
    EXPECT_EQ(step_then([&] { gfx::fill_rect(surface, {1, 2, 3}, 5, 5, 3, 3); }), FrameWork::whole);
    EXPECT_EQ(step_then([&] { renderer.margin.left += 1; }), FrameWork::whole);
    EXPECT_EQ(step_then([&] { renderer.mark_changed(); }), FrameWork::whole);
    EXPECT_EQ(step_then([&] { engine::on_draw([](gfx::Surface&, std::string_view, ScreenPos, const std::any&) {
                  return false;
              }); }),
              FrameWork::whole);
    EXPECT_EQ(support::first_differing_row(surface, whole_redraw()), -1);
    EXPECT_EQ(step_then([] {}), FrameWork::moved);

    gfx::Surface other = gfx::Surface::create(W, H, GetParam());
    renderer.render_frame(other, BACKGROUND, items);
    EXPECT_EQ(renderer.last_frame(), FrameWork::whole);
    renderer.render_frame(surface, {0, 0, 0}, items);
    EXPECT_EQ(renderer.last_frame(), FrameWork::whole);
}

// A screen's own drawing over the items (a line of text), once the renderer is told of it, stays
// on an unchanged frame and is never carried along by a move: a scrolled frame is drawn whole,
// and with the overlay drawn again the picture is a whole redraw's with it.
TEST_P(Frames, AnOverlayStaysPutAndIsNeverMoved) {
    const auto overlay = [](gfx::Surface& s) { gfx::fill_rect(s, {250, 250, 250}, 10, 10, 60, 12); };
    const auto frame = [&] {
        renderer.render_frame(surface, BACKGROUND, items);
        if (renderer.last_frame() != FrameWork::nothing) {
            overlay(surface);
            renderer.overlay_drawn(surface);
        }
        return renderer.last_frame();
    };
    const auto expected_picture = [&]() -> const gfx::Surface& {
        whole_redraw();
        overlay(expected);
        return expected;
    };
    camera.scroll = {160, 50};
    EXPECT_EQ(frame(), FrameWork::whole);
    EXPECT_EQ(frame(), FrameWork::nothing);
    EXPECT_EQ(support::first_differing_row(surface, expected_picture()), -1);
    camera.scroll.x += 10;
    EXPECT_EQ(frame(), FrameWork::whole);
    EXPECT_EQ(support::first_differing_row(surface, expected_picture()), -1);
    // Drawing over it again without saying so is anything else drawn on the surface.
    overlay(surface);
    EXPECT_EQ(frame(), FrameWork::whole);
    EXPECT_EQ(frame(), FrameWork::nothing);
    EXPECT_EQ(support::first_differing_row(surface, expected_picture()), -1);
    // An overlay that is gone (a notice taken down) is erased from the window too: the frame
    // drawn without it says the whole surface changed, not only where the items are.
    surface.changes_shown();
    renderer.mark_changed();
    renderer.render_frame(surface, BACKGROUND, items);
    ASSERT_TRUE(surface.changes_known());
    EXPECT_THAT(surface.changed_areas(), testing::ElementsAre(surface.bounds()));
}

// A highlight: a translucent diamond over its cell's tile, which a pixel drawn twice shows.
bool draw_highlight(gfx::Surface& surface, std::string_view kind, ScreenPos pos, const std::any&) {
    if (kind != "highlight") return false;
    gfx::fill_polygon(surface, gfx::Rgba{250, 240, 60, 120}, engine::tile_diamond(pos, 20, 10));
    return true;
}

// A pane of glass over an item's whole reach: translucent, so that a pixel drawn twice shows.
bool draw_glass(gfx::Surface& surface, std::string_view kind, ScreenPos pos, const std::any&) {
    if (kind != "glass") return false;
    const auto x = gfx::whole_pixel(pos.x);
    const auto y = gfx::whole_pixel(pos.y);
    if (x && y)
        gfx::fill_rect(surface, gfx::Rgba{120, 200, 255, 90}, *x - REACH.left, *y - REACH.top,
                       REACH.left + REACH.right + 1, REACH.top + REACH.bottom + 1);
    return true;
}

// Items named as changed (mark_changed(item), before and after): a walker within its cell and
// between cells, in boxes that overlap the tall items around them; a highlight that appears,
// moves and goes; an item drawn anew in place; with scrolls in the same frames or not. Each frame
// is a whole redraw's pixels; one without a scroll draws only what changed (FrameWork::changed)
// and says so in its notes, which cover every pixel that changed. Panes of glass come and go
// several at a time, their areas overlapping in every way.
TEST_P(Frames, ChangedItemsAreDrawnAgainAloneAndAsAWholeRedraw) {
    engine::on_draw(draw_highlight);
    engine::on_draw(draw_glass);
    struct Case {
        const char* name;
        bool boxes;    // the walker and a tall item stand in boxes
        double level;  // the level the walker and that item stand on: raised ground under them
    };
    // The fixture's scene, each case's start: a case's panes of glass, and items pointing to its
    // boxes, go with it.
    const std::vector<DrawItem> scene = items;
    for (const Case c : {Case{"flat", false, 0}, Case{"boxes", true, 0}, Case{"boxes on raised ground", true, 2}}) {
        SCOPED_TRACE(c.name);
        items = scene;
        // A footprint of a whole cell, half a cell off in both directions or in none, has its
        // anchor on whole pixels in every rotation, where a scroll moves it; so has a whole level.
        engine::WorldBox walker_box{.x = 0.5, .y = 0.5, .elevation = c.level, .height = 1.5};
        const engine::WorldBox house{.w = 2, .h = 1, .elevation = c.level, .height = 2};
        // Another tall item is a block of raised ground, put in order with the rest by its box.
        const engine::WorldBox block{.height = c.level};
        if (c.boxes) items[103].box = &house;
        if (c.level > 0) items[104].box = &block;
        items.push_back({"tall", 4, 4, 90, c.boxes ? &walker_box : nullptr});
        bool highlight = false;  // the last item when there is one
        iso.rotation = 0;
        camera.scroll = {160, 50};
        renderer.mark_changed();
        renderer.render_frame(surface, BACKGROUND, items);
        std::mt19937 random(5);
        int changed = 0;
        for (int frame = 0; frame < 300; ++frame) {
            const gfx::Surface before = surface.copy(surface.bounds());
            surface.changes_shown();
            bool changes = true;
            const int pick = int(random() % 100);
            // The walker is last but for the highlight; panes of glass go among the tall items.
            const std::size_t walker = items.size() - (highlight ? 2 : 1);
            if (pick < 25) {  // a step within the cell, or onto the next one
                renderer.mark_changed(items[walker]);
                if (c.boxes && random() % 2) {
                    const bool off = random() % 4 != 0;
                    walker_box.x = off ? (random() % 2 ? 0.5 : -0.5) : 0.0;
                    walker_box.y = off ? (random() % 2 ? 0.5 : -0.5) : 0.0;
                } else {
                    items[walker].gx = std::clamp(items[walker].gx + int(random() % 3) - 1, -5, 14);
                    items[walker].gy = std::clamp(items[walker].gy + int(random() % 3) - 1, -5, 14);
                }
                renderer.mark_changed(items[walker]);
            } else if (pick < 45) {  // the highlight follows a pointer, or goes
                changes = highlight || random() % 3;
                if (highlight) {
                    renderer.mark_changed(items.back());
                    items.pop_back();
                }
                highlight = changes && (!highlight || random() % 3);
                if (highlight) {
                    items.push_back({"highlight", int(random() % 10), int(random() % 10), {}});
                    renderer.mark_changed(items.back());
                }
            } else if (pick < 50) {  // drawn anew where it stands
                DrawItem& tall = items[std::size_t(100 + random() % 12)];
                tall.data = int(random() % 250);
                renderer.mark_changed(tall);
            } else if (pick < 55) {  // panes of glass put up and taken down, under the highlight
                for (int k = int(random() % 4); k >= 0; --k) {
                    const auto glass = std::find_if(items.begin(), items.end(), [](const DrawItem& i) { return i.kind == "glass"; });
                    if (glass != items.end() && random() % 2) {
                        renderer.mark_changed(*glass);
                        items.erase(glass);
                    } else {
                        const DrawItem pane{"glass", int(random() % 12) - 1, int(random() % 12) - 1, {}};
                        items.insert(items.begin() + 100, pane);
                        renderer.mark_changed(pane);
                    }
                }
            } else if (pick < 65) {
                iso.rotate(1);
            } else {
                changes = false;
            }
            const bool scrolled = pick >= 90 || (pick < 55 && random() % 3 == 0);
            if (scrolled) {
                camera.scroll.x += int(random() % 41) - 20;
                camera.scroll.y += int(random() % 41) - 20;
            }
            const std::uint64_t version = surface.version();
            renderer.render_frame(surface, BACKGROUND, items);
            if (!changes && !scrolled) {
                EXPECT_EQ(renderer.last_frame(), FrameWork::nothing) << "frame " << frame;
                EXPECT_EQ(surface.version(), version) << "frame " << frame;
            }
            if (changes && pick < 55 && !scrolled) {
                EXPECT_EQ(renderer.last_frame(), FrameWork::changed) << "frame " << frame;
                ASSERT_TRUE(surface.changes_known());
                for (const gfx::Rect& r : surface.changed_areas())
                    EXPECT_LT(std::int64_t(r.w) * r.h, std::int64_t(W) * H / 2) << "frame " << frame;
                ++changed;
            }
            if (changes && pick < 55 && scrolled) {
                EXPECT_EQ(renderer.last_frame(), FrameWork::moved) << "frame " << frame;
            }
            ASSERT_EQ(support::first_differing_row(surface, whole_redraw()), -1) << "frame " << frame;
            const auto unnoted = support::unnoted_change(before, surface);
            ASSERT_FALSE(unnoted) << "frame " << frame << ": pixel (" << unnoted->first << ", " << unnoted->second
                                  << ") changed outside the notes";
        }
        EXPECT_GT(changed, 80);
    }
}

// A tile drawn by the projection at its zoom, and a frame drawn right out to the margin as the
// renderer takes it at that zoom (REACH times the zoom above 1, rounded up).
bool draw_zoomed(gfx::Surface& surface, std::string_view kind, ScreenPos pos, const std::any& data) {
    const engine::IsoCamera& iso = *engine::drawing_projection();
    if (kind == "ztile") {
        const auto diamond = engine::tile_diamond(pos, iso);
        gfx::fill_polygon(surface, {100, 100, 50}, diamond);
        gfx::draw_polygon(surface, {20, 20, 20}, diamond);
        return true;
    }
    if (kind != "ztall") return false;
    const auto x = pixel_of(pos.x);
    const auto y = pixel_of(pos.y);
    if (!x || !y) return true;
    const double grow = std::max(1.0, iso.zoom);
    const auto side = [grow](int reach) { return int(std::ceil(reach * grow)); };
    const int shade = std::any_cast<int>(data);
    const gfx::Color color{std::uint8_t(shade), 200, std::uint8_t(255 - shade)};
    // The anchor cut toward zero is within a pixel of it; the frame keeps inside the reach
    // counted from the anchor's floor and ceiling, as the renderer counts it.
    const int left = int(std::ceil(pos.x)) - side(REACH.left);
    const int right = int(std::floor(pos.x)) + side(REACH.right);
    const int top = int(std::ceil(pos.y)) - side(REACH.top);
    const int bottom = int(std::floor(pos.y)) + side(REACH.bottom);
    gfx::fill_rect(surface, color, left, top, right - left + 1, 1);
    gfx::fill_rect(surface, color, left, bottom, right - left + 1, 1);
    gfx::fill_rect(surface, color, left, top, 1, bottom - top + 1);
    gfx::fill_rect(surface, color, right, top, 1, bottom - top + 1);
    gfx::fill_circle(surface, color, *x, *y, int(6 * iso.zoom));
    return true;
}

// At a zoom, random steps, turns, walks and zooms: moved at every zoom, where the halves of the
// drawn tile are whole pixels (20 x 12 tiles at 0.5, 1.5, 2 and 4) and where they are not (0.25,
// 0.3), and always the pixels of a whole redraw with every item offered, items drawn out to the
// grown margin included.
TEST_P(Frames, ZoomedFramesAreWholeRedraws) {
    hooks.clear();
    engine::on_draw(draw_zoomed);
    items.clear();
    for (int x = 0; x < 14; ++x)
        for (int y = 0; y < 9; ++y) items.push_back({"ztile", x, y, {}});
    for (int k = 0; k < 12; ++k) items.push_back({"ztall", (k * 7) % 14, (k * 5) % 9, k * 20});
    iso = {20, 12, 12, 0, 14, 9};
    for (const double zoom : {0.25, 0.3, 0.5, 0.75, 1.5, 2.0, 4.0}) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom);
        iso.zoom = zoom;
        iso.rotation = 0;
        camera.centre_on(iso, 7, 4);
        camera.scroll = {std::floor(camera.scroll.x), std::floor(camera.scroll.y)};
        renderer.mark_changed();
        std::mt19937 random(11);
        int moved = 0;
        for (int frame = 0; frame < 200; ++frame) {
            const int pick = int(random() % 100);
            if (pick < 85) {
                camera.scroll.x += int(random() % 41) - 20;
                camera.scroll.y += int(random() % 41) - 20;
            } else if (pick < 90) {
                iso.rotate(1);
            } else if (pick < 95) {
                items.back().gx = int(random() % 14);  // a tall item walks
                renderer.mark_changed();
            } else if (pick < 97) {
                iso.zoom = zoom * 2;  // a zoom and back: drawn whole both times
                renderer.render_frame(surface, BACKGROUND, items);
                EXPECT_EQ(renderer.last_frame(), FrameWork::whole);
                iso.zoom = zoom;
            }
            renderer.render_frame(surface, BACKGROUND, items);
            moved += renderer.last_frame() == FrameWork::moved;
            ASSERT_EQ(support::first_differing_row(surface, whole_redraw()), -1) << "frame " << frame;
        }
        EXPECT_GT(moved, 100);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, Frames, testing::Values(gfx::PixelLayout::rgb888, gfx::PixelLayout::rgb565),
                         [](const testing::TestParamInfo<gfx::PixelLayout>& info) {
                             return info.param == gfx::PixelLayout::rgb888 ? std::string("rgb888")
                                                                           : std::string("rgb565");
                         });

}  // namespace
