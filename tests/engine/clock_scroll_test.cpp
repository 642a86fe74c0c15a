// Scrolls by the clock: Camera::update(seconds) with a frame loop's measured times leaves the
// scroll between pixels, and the renderer draws it at the scroll rounded, so such a scroll moves
// the last picture and still shows the pixels of a whole redraw.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tarvelune/engine/camera.hpp"
#include "tarvelune/engine/picking.hpp"
#include "tarvelune/engine/renderer.hpp"
#include "tarvelune/engine/tile_shape.hpp"
#include "tarvelune/graphics/draw.hpp"
#include "tarvelune/graphics/keyboard.hpp"
#include "tarvelune/graphics/surface.hpp"
#include "tests/support/hook_lists.hpp"
#include "tests/support/surface_pixels.hpp"

namespace {

using engine::FrameWork;
using engine::ScreenPos;

constexpr gfx::Color BACKGROUND{20, 20, 40};
constexpr int BOARD = 8;

// The README's smallest game: an 8 x 8 board of stones on an 800 x 480 view, scrolled with the
// arrows by Camera::update(frame_seconds()).
class ClockScroll : public testing::TestWithParam<gfx::PixelLayout> {
protected:
    void SetUp() override {
        gfx::set_held_key_query([this](gfx::Key key) { return key == held; });
        engine::on_draw([](gfx::Surface& s, std::string_view kind, ScreenPos at, const std::any& lit) {
            if (kind != "stone") return false;
            gfx::fill_polygon(s, std::any_cast<bool>(lit) ? gfx::Color{250, 200, 60} : gfx::Color{90, 90, 100},
                              engine::tile_diamond(at, 64, 32));
            return true;
        });
        for (int i = 0; i < BOARD * BOARD; ++i) stones.push_back({"stone", i % BOARD, i / BOARD, i % 3 == 0});
    }
    void TearDown() override { gfx::set_held_key_query({}); }

    const gfx::Surface& whole_redraw() {
        engine::IsoRenderer fresh(camera, iso);
        fresh.render_frame(expected, BACKGROUND, stones);
        return expected;
    }

    support::EmptyHookLists hooks;
    gfx::Key held = 0;  // none
    engine::IsoCamera iso{64, 32, BOARD};
    engine::Camera camera{800, 480};
    engine::IsoRenderer renderer{camera, iso};
    std::vector<engine::DrawItem> stones;
    gfx::Surface surface = gfx::Surface::create(800, 480, GetParam());
    gfx::Surface expected = gfx::Surface::create(800, 480, GetParam());
};

// Held arrows at the frame times a loop measures (0.0169 s, as the issue saw, and a jittery
// clock about it): every frame that stepped by a pixel or more is moved, none is drawn whole, and
// each is the picture a fresh renderer draws at the same scroll.
TEST_P(ClockScroll, TheSmallestGameMovesItsPictureWhileAnArrowIsHeld) {
    renderer.render_frame(surface, BACKGROUND, stones);
    std::mt19937 random(3);
    ScreenPos drawn = camera.drawn_scroll();
    int moved = 0;
    for (int frame = 0; frame < 120; ++frame) {
        held = std::array{gfx::keys::left, gfx::keys::up, gfx::keys::right, gfx::keys::down}[frame / 30];
        camera.update(frame < 60 ? 0.0169 : 0.0169 + double(random() % 100) * 1e-5);
        ASSERT_NE(camera.scroll.x - std::floor(camera.scroll.x) + camera.scroll.y - std::floor(camera.scroll.y), 0.0)
            << "the clock leaves the scroll between pixels";
        renderer.render_frame(surface, BACKGROUND, stones);
        const bool stepped = camera.drawn_scroll() != drawn;
        drawn = camera.drawn_scroll();
        EXPECT_EQ(renderer.last_frame(), stepped ? FrameWork::moved : FrameWork::nothing) << "frame " << frame;
        moved += renderer.last_frame() == FrameWork::moved;
        ASSERT_EQ(support::first_differing_row(surface, whole_redraw()), -1) << "frame " << frame;
    }
    EXPECT_GT(moved, 110);
}

// What is picked is what is drawn: at a scroll between pixels, the stone under each pixel of
// the picture is the one pick_cell() names there.
TEST_P(ClockScroll, APickAtAFractionalScrollIsTheStoneDrawnThere) {
    engine::on_draw([](gfx::Surface& s, std::string_view kind, ScreenPos at, const std::any&) {
        if (kind != "cell") return false;
        const engine::DrawItem& item = *engine::drawing_item();
        gfx::fill_polygon(s, {std::uint8_t(10 + item.gx * 20), std::uint8_t(10 + item.gy * 20), 200},
                          engine::tile_diamond(at, *engine::drawing_projection()));
        return true;
    });
    std::vector<engine::DrawItem> cells;
    for (int i = 0; i < BOARD * BOARD; ++i) cells.push_back({"cell", i % BOARD, i / BOARD, {}});
    for (const double zoom : {1.0, 0.3, 0.75}) {
        for (const ScreenPos scroll : {ScreenPos{400.5, 100.5}, ScreenPos{399.49, 99.7}, ScreenPos{-0.5, 240.25}}) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << ", scroll " << scroll.x << ", " << scroll.y);
            iso.zoom = zoom;
            camera.scroll = scroll;
            engine::IsoRenderer fresh(camera, iso);
            fresh.render_frame(surface, BACKGROUND, cells);
            // The colour of the cell picked at each pixel, written where it was picked.
            for (int y = 0; y < surface.height(); ++y)
                for (int x = 0; x < surface.width(); ++x) {
                    const auto picked = engine::pick_cell(iso, camera, BOARD, BOARD, x, y);
                    gfx::fill_rect(expected,
                                   picked ? gfx::Color{std::uint8_t(10 + picked->x * 20), std::uint8_t(10 + picked->y * 20), 200}
                                          : BACKGROUND,
                                   x, y, 1, 1);
                }
            EXPECT_EQ(support::first_differing_row(surface, expected), -1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ClockScroll, testing::Values(gfx::PixelLayout::rgb888, gfx::PixelLayout::rgb565),
                         [](const testing::TestParamInfo<gfx::PixelLayout>& info) {
                             return info.param == gfx::PixelLayout::rgb888 ? std::string("rgb888")
                                                                           : std::string("rgb565");
                         });

}  // namespace
