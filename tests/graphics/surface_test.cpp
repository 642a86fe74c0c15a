// Offscreen surfaces: made without a display, black, sized as asked, read back through their
// own pixel format, and inert once moved from.
#include "tarvelune/graphics/surface.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include <utility>

#include "tarvelune/graphics/draw.hpp"
#include "tarvelune/graphics/platform.hpp"
#include "graphics/internal/sdl_access.hpp"
#include "tests/support/surface_pixels.hpp"

namespace {

using gfx::PixelLayout;

TEST(Surface, IsMadeInTheAskedLayoutAndBlack) {
    const struct {
        PixelLayout layout;
        Uint32 format;
    } cases[] = {{PixelLayout::rgb888, SDL_PIXELFORMAT_RGB888}, {PixelLayout::rgb565, SDL_PIXELFORMAT_RGB565}};
    for (const auto& c : cases) {
        gfx::Surface surface = gfx::Surface::create(7, 5, c.layout);
        EXPECT_EQ(surface.width(), 7);
        EXPECT_EQ(surface.height(), 5);
        EXPECT_EQ(gfx::internal::sdl_surface(surface)->format->format, c.format);
        EXPECT_EQ(support::painted(surface, {0, 0, 0}).size(), 35U);
    }
}

TEST(Surface, ReadsColoursBackAsTheLayoutKeepsThem) {
    const struct {
        gfx::Color drawn;
        gfx::Color as_rgb565;  // 5, 6 and 5 bits, widened again on reading
    } cases[] = {{{100, 100, 50}, {98, 101, 49}}, {{255, 255, 255}, {255, 255, 255}},
                 {{20, 20, 20}, {16, 20, 16}},   {{0, 200, 80}, {0, 202, 82}},
                 {{255, 50, 50}, {255, 48, 49}},  {{7, 3, 7}, {0, 0, 0}}};
    for (const auto& c : cases) {
        gfx::Surface wide = gfx::Surface::create(3, 3, PixelLayout::rgb888);
        gfx::Surface narrow = gfx::Surface::create(3, 3, PixelLayout::rgb565);
        gfx::fill_rect(wide, c.drawn, 1, 1, 1, 1);
        gfx::fill_rect(narrow, c.drawn, 1, 1, 1, 1);
        EXPECT_EQ(wide.pixel(1, 1), c.drawn);
        EXPECT_EQ(narrow.pixel(1, 1), c.as_rgb565);
        EXPECT_EQ(narrow.pixel(0, 1), (gfx::Color{0, 0, 0}));
    }
}

TEST(Surface, ReadingOutsideGivesBlack) {
    gfx::Surface surface = gfx::Surface::create(4, 4);
    gfx::fill(surface, support::INK);
    EXPECT_EQ(surface.pixel(-1, 0), (gfx::Color{}));
    EXPECT_EQ(surface.pixel(4, 0), (gfx::Color{}));
    EXPECT_EQ(surface.pixel(0, 4), (gfx::Color{}));
}

TEST(Surface, AnImpossibleSizeIsAnError) {
    EXPECT_THROW(gfx::Surface::create(-1, 10), gfx::Error);
    EXPECT_THROW(gfx::Surface::create(10, -1), gfx::Error);
}

TEST(Surface, MovedFromIsInertAndTheMoveKeepsThePixels) {
    gfx::Surface first = gfx::Surface::create(6, 4);
    gfx::fill_rect(first, support::INK, 2, 1, 1, 1);
    gfx::Surface second = std::move(first);
    EXPECT_EQ(gfx::internal::sdl_surface(first), nullptr);  // NOLINT(bugprone-use-after-move): inertness is the point
    EXPECT_EQ(first.width(), 0);
    EXPECT_EQ(first.pixel(2, 1), (gfx::Color{}));
    gfx::fill(first, support::INK);
    gfx::fill_polygon(first, support::INK, std::vector<gfx::ScreenPos>{{0, 0}, {5, 0}, {5, 5}});
    gfx::draw_polygon(first, support::INK, std::vector<gfx::ScreenPos>{{0, 0}, {5, 0}, {5, 5}});
    gfx::fill_rect(first, support::INK, 0, 0, 3, 3);
    gfx::fill_circle(first, support::INK, 1, 1, 1);
    EXPECT_EQ(second.pixel(2, 1), support::INK);
    EXPECT_EQ(support::painted(second).size(), 1U);

    // Assigning over a surface frees what it held; assigning from one empties it.
    gfx::Surface third = gfx::Surface::create(2, 2);
    third = std::move(second);
    EXPECT_EQ(third.width(), 6);
    EXPECT_EQ(gfx::internal::sdl_surface(second), nullptr);  // NOLINT(bugprone-use-after-move)
}

TEST(Surface, BorrowedSurfaceIsNeverFreed) {
    SDL_Surface* sdl = SDL_CreateRGBSurfaceWithFormat(0, 5, 5, 32, SDL_PIXELFORMAT_RGB888);
    ASSERT_NE(sdl, nullptr);
    {
        gfx::Surface borrowed = gfx::internal::borrow_surface(sdl);
        gfx::fill_rect(borrowed, support::INK, 1, 1, 1, 1);
    }
    // Still alive after the wrapper went: the address sanitizer would object to this otherwise.
    gfx::Surface again = gfx::internal::borrow_surface(sdl);
    EXPECT_EQ(again.pixel(1, 1), support::INK);
    SDL_FreeSurface(sdl);
}

// The version tells whether a surface still holds what a drawing left on it, also through the
// fresh wrappers the window's surface gets every frame.
TEST(Surface, EveryDrawingGivesANewVersionThatStaysWithThePixels) {
    SDL_Surface* sdl = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGB888);
    ASSERT_NE(sdl, nullptr);
    gfx::Surface other = gfx::Surface::create(8, 8);
    EXPECT_EQ(gfx::internal::borrow_surface(sdl).version(), 0u);

    gfx::Surface first = gfx::internal::borrow_surface(sdl);
    gfx::fill(first, support::INK);
    const auto drawn = first.version();
    EXPECT_NE(drawn, 0u);
    EXPECT_EQ(gfx::internal::borrow_surface(sdl).version(), drawn);

    gfx::fill_rect(other, support::INK, 0, 0, 2, 2);
    EXPECT_NE(other.version(), drawn);
    EXPECT_EQ(first.version(), drawn);  // drawing elsewhere leaves it alone

    gfx::fill_circle(first, support::INK, 40, 40, 1);  // wholly clipped, still counts
    EXPECT_NE(first.version(), drawn);
    SDL_FreeSurface(sdl);
}

}  // namespace
