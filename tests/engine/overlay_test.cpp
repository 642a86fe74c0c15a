// Overlays over the world's picture (a HUD line, a translucent menu over a paused game): the world
// moves and is drawn in strips beneath them, and they cost only their own rectangles; the
// picture is always a whole redraw of the world with every overlay drawn over it.
#include "tarvelune/engine/overlay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tarvelune/engine/map_drawing.hpp"
#include "tarvelune/engine/renderer.hpp"
#include "tarvelune/engine/tile_map.hpp"
#include "tarvelune/engine/tile_shape.hpp"
#include "tarvelune/graphics/draw.hpp"
#include "tarvelune/graphics/surface.hpp"
#include "tests/support/hook_lists.hpp"
#include "tests/support/surface_pixels.hpp"

namespace {

using engine::DrawItem;
using engine::FrameWork;
using engine::Overlay;
using engine::ScreenPos;

constexpr gfx::Color BACKGROUND{30, 30, 30};
constexpr int W = 320;
constexpr int H = 200;

// Tiles by the projection, and tall items with a frame out to the margin, placed by the anchor
// rounded down.
bool draw_world(gfx::Surface& surface, std::string_view kind, ScreenPos pos, const std::any& data) {
    const engine::IsoCamera& iso = *engine::drawing_projection();
    if (kind == "tile") {
        const auto diamond = engine::tile_diamond(pos, iso);
        gfx::fill_polygon(surface, {100, 100, 50}, diamond);
        gfx::draw_polygon(surface, {20, 20, 20}, diamond);
        return true;
    }
    if (kind != "tall") return false;
    const int x = int(std::floor(pos.x)), y = int(std::floor(pos.y));
    const int shade = std::any_cast<int>(data);
    gfx::fill_rect(surface, {std::uint8_t(shade), 200, std::uint8_t(255 - shade)}, x - 8, y - 30, 17, 31);
    gfx::fill_circle(surface, {250, 60, 60}, x, y - 30, 4);
    return true;
}

// What a screen draws over the world: a solid HUD line whose text is a number, and a translucent
// panel (a pause menu) with a highlighted line, which a double drawing would show darker.
struct Hud {
    int value = 0;
    Overlay overlay{{{8, 6, 120, 14}}, [this](gfx::Surface& s) { draw(s, overlay.areas()[0]); }};
    void draw(gfx::Surface& s, gfx::Rect at) const {
        gfx::fill_rect(s, {240, 240, 240}, at.x, at.y, at.w, at.h);
        for (int digit = 0; digit < 6; ++digit)
            if ((value >> digit) & 1) gfx::fill_rect(s, {10, 10, 10}, at.x + 4 + digit * 10, at.y + 3, 6, 8);
    }
};

struct Menu {
    int selected = 0;
    Overlay overlay{{{90, 50, 140, 100}}, [this](gfx::Surface& s) { draw(s, overlay.areas()[0]); }};
    void draw(gfx::Surface& s, gfx::Rect at) const {
        gfx::fill_rect(s, gfx::Rgba{0, 0, 60, 150}, at.x, at.y, at.w, at.h);
        gfx::fill_rect(s, gfx::Rgba{255, 255, 0, 90}, at.x + 10, at.y + 10 + selected * 20, at.w - 20, 16);
    }
};

class Overlays : public testing::TestWithParam<gfx::PixelLayout> {
protected:
    void SetUp() override {
        engine::on_draw(draw_world);
        renderer.margin = {17, 40, 17, 30};  // a 32 x 16 tile at zoom 1, a tall item's post and its head
        for (int x = 0; x < 14; ++x)
            for (int y = 0; y < 10; ++y) items.push_back({"tile", x, y, {}});
        for (int k = 0; k < 10; ++k) items.push_back({"tall", (k * 7) % 14, (k * 3) % 10, k * 25});
    }

    // The world drawn whole by a fresh renderer, and the overlays the renderer holds over it, in
    // its order, each drawn once, unclipped.
    const gfx::Surface& expected_picture() {
        engine::IsoRenderer fresh(camera, iso);
        fresh.margin = renderer.margin;
        fresh.render_frame(expected, BACKGROUND, items);
        for (Overlay* o : renderer.overlays()) {
            if (o == &hud.overlay) hud.draw(expected, o->areas()[0]);
            if (o == &menu.overlay) menu.draw(expected, o->areas()[0]);
        }
        return expected;
    }

    support::EmptyHookLists hooks;
    gfx::Surface surface = gfx::Surface::create(W, H, GetParam());
    gfx::Surface expected = gfx::Surface::create(W, H, GetParam());
    engine::IsoCamera iso{32, 16, 14, 0, 14, 10};
    engine::Camera camera{W, H};
    engine::IsoRenderer renderer{camera, iso};
    std::vector<DrawItem> items;
    Hud hud;
    Menu menu;
};

// Random frames at zooms between pixels and on them: scrolls by the clock, steps, overlays
// appearing, changing, moving and going, a menu stacked over the HUD and taken off, items
// walking (the whole frame marked changed, or only the walker's rectangles). Each frame is the whole redraw with the overlays over it; a scroll alone is moved.
TEST_P(Overlays, ARandomSequenceIsAlwaysTheWholeRedrawWithTheOverlaysOverIt) {
    for (const double zoom : {1.0, 0.3, 0.75, 1.5}) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom);
        iso.zoom = zoom;
        iso.rotation = 0;
        camera.centre_on(iso, 7, 5);
        renderer.mark_changed();
        renderer.add_overlay(hud.overlay);
        std::mt19937 random(5);
        int moved = 0;
        for (int frame = 0; frame < 250; ++frame) {
            const int pick = int(random() % 100);
            bool scroll_only = false;
            if (pick < 50) {
                // By the clock: a fraction of the speed a frame, jittered.
                const double seconds = 0.0169 + double(random() % 50) * 1e-5;
                camera.scroll.x += (random() % 2 ? 1 : -1) * 300 * seconds;
                camera.scroll.y += (random() % 3 == 0 ? 1 : -1) * 180 * seconds;
                scroll_only = true;
            } else if (pick < 60) {
                camera.scroll.x += int(random() % 41) - 20;
                camera.scroll.y += int(random() % 41) - 20;
                scroll_only = true;
            } else if (pick < 68) {
                hud.value = int(random() % 64);
                hud.overlay.changed();
            } else if (pick < 73) {
                hud.overlay.set_areas({{int(random() % 200), int(random() % 180), 120, 14}});
            } else if (pick < 78) {
                if (std::find(renderer.overlays().begin(), renderer.overlays().end(), &menu.overlay) ==
                    renderer.overlays().end())
                    renderer.add_overlay(menu.overlay);
                else
                    renderer.remove_overlay(menu.overlay);
            } else if (pick < 83) {
                menu.selected = int(random() % 4);
                menu.overlay.changed();
            } else if (pick < 86) {
                renderer.remove_overlay(hud.overlay);
                renderer.add_overlay(hud.overlay);  // back, now above the menu
            } else if (pick < 88) {
                items.back().gx = int(random() % 14);
                renderer.mark_changed();
            } else if (pick < 90) {
                // A walk the renderer draws where it was and where it goes, under the overlays too.
                DrawItem& walker = items[items.size() - 2];
                renderer.mark_changed(walker);
                walker.gy = int(random() % 10);
                renderer.mark_changed(walker);
            } else if (pick < 92) {
                iso.rotate(1);
            }  // else nothing changes
            const std::uint64_t before = surface.version();
            renderer.render_frame(surface, BACKGROUND, items);
            moved += renderer.last_frame() == FrameWork::moved;
            if (scroll_only && frame > 0) {
                EXPECT_NE(renderer.last_frame(), FrameWork::whole) << "frame " << frame;
            }
            if (pick >= 92) {
                EXPECT_EQ(surface.version(), before) << "nothing changed, nothing drawn: frame " << frame;
            }
            ASSERT_EQ(support::first_differing_row(surface, expected_picture()), -1) << "frame " << frame;
        }
        EXPECT_GT(moved, 80);
        renderer.remove_overlay(hud.overlay);
        renderer.remove_overlay(menu.overlay);
    }
}

// A change of an overlay alone draws only its rectangles, old and new: the world beneath is not
// drawn anew, and what the frame loop presents is those rectangles. A pause menu over the game
// costs the game nothing while it rests, and its highlight only the menu's rectangle.
TEST_P(Overlays, AnOverlaysChangeCostsOnlyItsRectangles) {
    renderer.add_overlay(hud.overlay);
    renderer.render_frame(surface, BACKGROUND, items);
    renderer.add_overlay(menu.overlay);
    surface.changes_shown();
    renderer.render_frame(surface, BACKGROUND, items);
    EXPECT_EQ(renderer.last_frame(), FrameWork::nothing) << "the world beneath the menu was kept";
    ASSERT_TRUE(surface.changes_known());
    for (const gfx::Rect r : surface.changed_areas())
        EXPECT_EQ(gfx::intersection(r, menu.overlay.areas()[0]), r) << "only the menu's rectangle was drawn";
    EXPECT_EQ(support::first_differing_row(surface, expected_picture()), -1);

    // At rest: nothing at all.
    const std::uint64_t resting = surface.version();
    for (int frame = 0; frame < 3; ++frame) renderer.render_frame(surface, BACKGROUND, items);
    EXPECT_EQ(surface.version(), resting);

    // The highlight moves: the menu's rectangle, drawn once over the world (its translucency
    // shows any second drawing).
    surface.changes_shown();
    menu.selected = 2;
    menu.overlay.changed();
    renderer.render_frame(surface, BACKGROUND, items);
    ASSERT_TRUE(surface.changes_known());
    for (const gfx::Rect r : surface.changed_areas())
        EXPECT_EQ(gfx::intersection(r, menu.overlay.areas()[0]), r);
    EXPECT_EQ(support::first_differing_row(surface, expected_picture()), -1);

    // The menu taken off: the world comes back where it stood, and nowhere else is drawn.
    surface.changes_shown();
    renderer.remove_overlay(menu.overlay);
    renderer.render_frame(surface, BACKGROUND, items);
    for (const gfx::Rect r : surface.changed_areas())
        EXPECT_EQ(gfx::intersection(r, gfx::Rect{90, 50, 140, 100}), r);
    EXPECT_EQ(support::first_differing_row(surface, expected_picture()), -1);
}

// A tile map's frames keep their overlays too: moved by a scroll beneath a HUD line, at a zoom
// between pixels, and the same pixels as a whole redraw with the line over it.
TEST_P(Overlays, AMapScrolledBeneathAHudLineIsMoved) {
    // A 16 x 16 map of two shades of 32 x 16 tiles, drawn from an image.
    engine::TileMap map;
    map.width = map.height = 16;
    map.tile_width = 32;
    map.tile_height = 16;
    std::vector<gfx::Rgba> pixels;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool inside = std::abs(x % 32 + 0.5 - 16) / 16 + std::abs(y + 0.5 - 8) / 8 <= 1.0;
            pixels.push_back(inside ? gfx::Rgba{60, std::uint8_t(140 + 50 * (x / 32)), 60, 255} : gfx::Rgba{});
        }
    engine::Tileset set;
    set.first_gid = 1;
    set.tile_width = 32;
    set.tile_height = 16;
    set.columns = 2;
    set.tile_count = 2;
    set.image = std::make_shared<const gfx::Image>(gfx::Image::from_pixels(64, 16, pixels));
    map.tilesets.push_back(set);
    engine::TileLayer& ground = *map.add_tile_layer("ground").tiles();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ground.set_cell(x, y, {std::uint32_t(1 + (x * 3 + y) % 2)});
    iso = engine::map_projection(map);
    iso.zoom = 0.75;
    camera.centre_on(iso, 8, 8);
    renderer.add_overlay(hud.overlay);
    const auto whole_picture = [&]() -> const gfx::Surface& {
        engine::IsoRenderer fresh(camera, iso);
        fresh.render_frame(expected, BACKGROUND, map);
        hud.draw(expected, hud.overlay.areas()[0]);
        return expected;
    };
    renderer.render_frame(surface, BACKGROUND, map);
    for (int frame = 0; frame < 40; ++frame) {
        camera.scroll.x += 4.7;
        camera.scroll.y -= 1.3;
        if (frame % 10 == 3) {
            hud.value = frame;
            hud.overlay.changed();
        }
        renderer.render_frame(surface, BACKGROUND, map);
        EXPECT_EQ(renderer.last_frame(), FrameWork::moved) << "frame " << frame;
        ASSERT_EQ(support::first_differing_row(surface, whole_picture()), -1) << "frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, Overlays, testing::Values(gfx::PixelLayout::rgb888, gfx::PixelLayout::rgb565),
                         [](const testing::TestParamInfo<gfx::PixelLayout>& info) {
                             return info.param == gfx::PixelLayout::rgb888 ? std::string("rgb888")
                                                                           : std::string("rgb565");
                         });

}  // namespace
