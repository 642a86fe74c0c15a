// Images drawn at other sizes: nearest by the pixel under each centre, smooth by alpha-weighted
// blends, edges on the nearest pixels so that neighbours meet, one kept copy for each size, and
// the part on the surface of a copy too large to keep.
#include "tarvelune/graphics/image.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tarvelune/graphics/draw.hpp"

namespace {

using gfx::Color;
using gfx::PixelLayout;
using gfx::Rect;
using gfx::Rgba;

constexpr Color BACKGROUND{0, 0, 0};

// Every pixel its own opaque colour: red the column, green the row.
Rgba numbered(int x, int y) { return {std::uint8_t(x), std::uint8_t(y), 200, 255}; }

gfx::Image numbered_image(int width, int height) {
    std::vector<Rgba> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(numbered(x, y));
    return gfx::Image::from_pixels(width, height, pixels);
}

Color opaque(Rgba p) { return {p.r, p.g, p.b}; }

// The source pixel under the centre of pixel k of n, for a source of `length` pixels: the rule,
// worked in exact rationals rather than the code's integers.
int under_centre(int k, int n, int length) {
    const double exact = (k + 0.5) * length / n;
    return int(exact);  // a centre exactly on a border goes to the later pixel
}

// Nearest: every destination pixel is the source pixel under its centre, so twice the size
// doubles each pixel and half takes every odd one; SDL's own stretch, with its 16.16 steps, takes
// the neighbour in some of these (55 pixels to 211, pixel 199).
TEST(ScaledImage, NearestTakesThePixelUnderEachCentre) {
    struct Case {
        int w, h;             // of the source rectangle
        Rect source;          // in a 60 x 40 image
        int to_w, to_h;       // drawn at this size
    };
    const Case cases[] = {
        {8, 6, {0, 0, 8, 6}, 16, 12},  {8, 6, {0, 0, 8, 6}, 4, 3},   {8, 6, {0, 0, 8, 6}, 32, 24},
        {8, 6, {3, 5, 8, 6}, 19, 9},   {8, 6, {10, 2, 8, 6}, 3, 7},  {55, 3, {1, 1, 55, 3}, 211, 5},
        {60, 40, {0, 0, 60, 40}, 15, 10}, {2, 1, {7, 7, 2, 1}, 3, 2},
    };
    const gfx::Image image = numbered_image(60, 40);
    for (const Case& c : cases) {
        gfx::Surface surface = gfx::Surface::create(260, 60);
        gfx::draw_image_stretched(surface, image, {1, 2, c.to_w, c.to_h}, c.source);
        for (int y = 0; y < surface.height(); ++y) {
            for (int x = 0; x < surface.width(); ++x) {
                const int i = x - 1;
                const int j = y - 2;
                const bool inside = i >= 0 && i < c.to_w && j >= 0 && j < c.to_h;
                const Color want = inside ? opaque(numbered(c.source.x + under_centre(i, c.to_w, c.w),
                                                            c.source.y + under_centre(j, c.to_h, c.h)))
                                          : BACKGROUND;
                ASSERT_EQ(surface.pixel(x, y), want) << c.w << " to " << c.to_w << ", pixel (" << x << ", " << y << ")";
            }
        }
    }
    // The worked ones: doubled, and halved to the odd pixels.
    gfx::Surface surface = gfx::Surface::create(20, 20);
    gfx::draw_image_stretched(surface, image, {0, 0, 16, 12}, Rect{0, 0, 8, 6});
    EXPECT_EQ(surface.pixel(5, 3), opaque(numbered(2, 1)));
    gfx::draw_image_stretched(surface, image, {0, 0, 4, 3}, Rect{0, 0, 8, 6});
    EXPECT_EQ(surface.pixel(2, 1), opaque(numbered(5, 3)));
}

// At 0.3 a 64 x 32 tile anchored at its top vertex is 19 or 20 pixels wide, wherever its real
// edges round to; ten side by side at real positions 19.2 apart fill 192 columns, each once,
// though the edge two neighbours share is worked out from each one's position (at 137.5 here,
// on a half, an ulp apart).
TEST(ScaledImage, EdgesGoToTheNearestPixelsSoNeighboursMeet) {
    const gfx::Image tile = numbered_image(64, 32);
    gfx::Surface surface = gfx::Surface::create(240, 40);
    gfx::draw_image_scaled(surface, tile, {10.3, 5.6}, 0.3, std::nullopt, {32, 0});
    // Left 10.3 - 9.6 = 0.7, right 19.9, top 5.6, bottom 15.2.
    int left = 999, right = -1, top = 999, bottom = -1;
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x)
            if (surface.pixel(x, y) != BACKGROUND) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_EQ(left, 1);
    EXPECT_EQ(right, 19);
    EXPECT_EQ(top, 6);
    EXPECT_EQ(bottom, 14);

    // Each its own colour, so that an overlap or a gap shows.
    gfx::fill(surface, BACKGROUND);
    std::vector<gfx::Image> tiles;
    for (int k = 0; k < 10; ++k)
        tiles.push_back(gfx::Image::from_pixels(64, 32, std::vector<Rgba>(64 * 32, Rgba{std::uint8_t(20 + 20 * k), 50, 90, 255})));
    for (int k = 0; k < 10; ++k) gfx::draw_image_scaled(surface, tiles[std::size_t(k)], {3.1 + k * 19.2, 4}, 0.3);
    int last_seen = -1;
    for (int x = 0; x < surface.width(); ++x) {
        const Color c = surface.pixel(x, 10);
        if (c == BACKGROUND) {
            EXPECT_TRUE(x < 3 || x >= 3 + 192) << "a gap at column " << x;
            continue;
        }
        const int k = (c.r - 20) / 20;
        EXPECT_GE(k, last_seen) << "tiles out of order at column " << x;
        last_seen = k;
    }
    EXPECT_EQ(last_seen, 9);
}

TEST(ScaledImage, AtScaleOneItIsDrawImage) {
    const gfx::Image image = numbered_image(12, 9);
    const gfx::Sprite sprite{{3, 2, 5, 6}, {2, 4}};
    for (const gfx::ScreenPos at : {gfx::ScreenPos{5, 4}, gfx::ScreenPos{2.5, 3.49}, gfx::ScreenPos{-3.7, 11.2}}) {
        gfx::Surface plain = gfx::Surface::create(20, 16);
        gfx::Surface scaled = gfx::Surface::create(20, 16);
        gfx::draw_image(plain, image, at, Rect{1, 1, 9, 7}, {3, 1});
        gfx::draw_image_scaled(scaled, image, at, 1.0, Rect{1, 1, 9, 7}, {3, 1});
        gfx::draw_sprite(plain, image, sprite, {at.x + 4, at.y});
        gfx::draw_sprite(scaled, image, sprite, {at.x + 4, at.y}, 1.0);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 20; ++x) ASSERT_EQ(scaled.pixel(x, y), plain.pixel(x, y)) << x << ", " << y;
    }
    EXPECT_EQ(image.scaled_copies(), 0u) << "no copy for its own size";
}

// A sprite at twice its size: its anchor scaled with it, nothing of the atlas beside it drawn.
TEST(ScaledImage, ASpriteKeepsItsAnchorOnThePointAtAnyScale) {
    const gfx::Image atlas = numbered_image(16, 8);
    const gfx::Sprite sprite{{8, 0, 8, 8}, {4, 7}};
    gfx::Surface surface = gfx::Surface::create(40, 40);
    gfx::draw_sprite(surface, atlas, sprite, {20, 30}, 2.0);
    // Edges at 20 - 8 = 12 .. 28, 30 - 14 = 16 .. 32.
    EXPECT_EQ(surface.pixel(12, 16), opaque(numbered(8, 0)));
    EXPECT_EQ(surface.pixel(27, 31), opaque(numbered(15, 7)));
    EXPECT_EQ(surface.pixel(20, 30), opaque(numbered(12, 7)));
    EXPECT_EQ(surface.pixel(11, 16), BACKGROUND);
    EXPECT_EQ(surface.pixel(28, 16), BACKGROUND);
    EXPECT_EQ(surface.pixel(12, 15), BACKGROUND);
    EXPECT_EQ(surface.pixel(12, 32), BACKGROUND);
    for (const double scale : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        gfx::Surface untouched = gfx::Surface::create(40, 40);
        gfx::draw_sprite(untouched, atlas, sprite, {20, 30}, scale);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) ASSERT_EQ(untouched.pixel(x, y), BACKGROUND) << "scale " << scale;
    }
}

// Smooth: values between neighbours' where nearest has only theirs; and a half-transparent edge
// keeps its own colour instead of being darkened by the clear pixel beside it.
TEST(ScaledImage, SmoothBlendsNeighboursWeightedByAlpha) {
    const gfx::Image ramp = gfx::Image::from_pixels(2, 1, std::vector<Rgba>{{0, 0, 0, 255}, {255, 255, 255, 255}});
    gfx::Surface surface = gfx::Surface::create(16, 2);
    gfx::draw_image_stretched(surface, ramp, {0, 0, 16, 1}, std::nullopt, gfx::Scaling::smooth);
    gfx::draw_image_stretched(surface, ramp, {0, 1, 16, 1});
    int greys = 0;
    for (int x = 0; x < 16; ++x) {
        const Color smooth = surface.pixel(x, 0);
        const Color nearest = surface.pixel(x, 1);
        EXPECT_TRUE(nearest.r == 0 || nearest.r == 255);
        if (x > 0) {
            EXPECT_GE(smooth.r, surface.pixel(x - 1, 0).r) << "a ramp from dark to light";
        }
        greys += smooth.r > 20 && smooth.r < 235;
    }
    EXPECT_GE(greys, 4);

    const gfx::Image edge = gfx::Image::from_pixels(2, 1, std::vector<Rgba>{{255, 0, 0, 255}, {0, 0, 0, 0}});
    gfx::Surface white = gfx::Surface::create(16, 1);
    gfx::fill(white, {255, 255, 255});
    gfx::draw_image_stretched(white, edge, {0, 0, 16, 1}, std::nullopt, gfx::Scaling::smooth);
    int blended = 0;
    for (int x = 0; x < 16; ++x) {
        const Color c = white.pixel(x, 0);
        EXPECT_GE(c.r, 253) << "red over white stays fully red at column " << x;
        EXPECT_EQ(c.g, c.b);
        blended += c.g > 5 && c.g < 250;
    }
    EXPECT_GE(blended, 3) << "the edge fades";
}

// One copy for each source rectangle, size and scaling, made on the first drawing and kept; the
// least lately drawn go once the copies hold more than their limit, the one drawn last staying.
TEST(ScaledImage, EachSizeIsMadeOnceAndKept) {
    const gfx::Image atlas = numbered_image(32, 16);
    const gfx::Sprite a{{0, 0, 16, 16}, {8, 0}};
    const gfx::Sprite b{{16, 0, 16, 16}, {8, 0}};
    gfx::Surface surface = gfx::Surface::create(100, 100);
    EXPECT_EQ(atlas.scaled_copies(), 0u);
    gfx::draw_sprite(surface, atlas, a, {50, 10}, 2.0);
    gfx::draw_sprite(surface, atlas, a, {20, 30}, 2.0);
    EXPECT_EQ(atlas.scaled_copies(), 1u);
    gfx::draw_sprite(surface, atlas, b, {50, 10}, 2.0);
    EXPECT_EQ(atlas.scaled_copies(), 2u) << "each sprite its own";
    EXPECT_EQ(surface.pixel(50 - 16, 10), opaque(numbered(16, 0))) << "b drawn from b's copy";
    gfx::draw_sprite(surface, atlas, a, {50, 10}, 0.3);  // 47.6 to 52.4: 4 wide
    EXPECT_EQ(atlas.scaled_copies(), 3u);
    gfx::draw_sprite(surface, atlas, a, {50.4, 10}, 0.3);  // 48.0 to 52.8: 5 wide, its own
    EXPECT_EQ(atlas.scaled_copies(), 4u);
    gfx::draw_sprite(surface, atlas, a, {50.5, 10}, 0.3);  // 48.1 to 52.9: 5 wide again
    EXPECT_EQ(atlas.scaled_copies(), 4u);
    gfx::draw_sprite(surface, atlas, a, {50, 10}, 2.0, gfx::Scaling::smooth);
    EXPECT_EQ(atlas.scaled_copies(), 5u);

    // 1024 x 1024 at 2, 2.1, ... 2.4: each 4 Mi pixels or more, 24 Mi together.
    const gfx::Image big = numbered_image(1024, 1024);
    for (const double scale : {2.0, 2.1, 2.2, 2.3, 2.4}) gfx::draw_image_scaled(surface, big, {-10, -10}, scale);
    EXPECT_LT(big.scaled_copies(), 5u);
    EXPECT_GE(big.scaled_copies(), 1u);
    const std::size_t kept = big.scaled_copies();
    gfx::draw_image_scaled(surface, big, {-10, -10}, 2.4);
    EXPECT_EQ(big.scaled_copies(), kept) << "the last one drawn is still kept";
}

// Drawn a thousand times its size, a copy would be larger than any kept: the part on the
// surface's clip is made for the drawing alone, by the same rule.
TEST(ScaledImage, ACopyTooLargeToKeepStillDrawsItsPartOnTheSurface) {
    const gfx::Image image = numbered_image(8, 6);
    gfx::Surface surface = gfx::Surface::create(50, 40);
    surface.set_clip({5, 5, 30, 20});
    gfx::draw_image_stretched(surface, image, {-3000, -2000, 8000, 6000});
    EXPECT_EQ(image.scaled_copies(), 0u);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) {
            const bool clipped = x >= 5 && x < 35 && y >= 5 && y < 25;
            const Color want = clipped ? opaque(numbered(under_centre(x + 3000, 8000, 8), under_centre(y + 2000, 6000, 6)))
                                       : BACKGROUND;
            ASSERT_EQ(surface.pixel(x, y), want) << x << ", " << y;
        }
}

// On both layouts and with alpha, a stretched image is drawn as an image made by the rule would
// be, blended the same way.
class ScaledBlending : public testing::TestWithParam<PixelLayout> {};
INSTANTIATE_TEST_SUITE_P(Layouts, ScaledBlending, testing::Values(PixelLayout::rgb888, PixelLayout::rgb565),
                         [](const testing::TestParamInfo<PixelLayout>& info) {
                             return info.param == PixelLayout::rgb888 ? std::string("rgb888") : std::string("rgb565");
                         });

TEST_P(ScaledBlending, AStretchedImageBlendsAsTheImageOfItsPixels) {
    constexpr int W = 10, H = 7, TO_W = 23, TO_H = 11;
    std::vector<Rgba> pixels;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) pixels.push_back({std::uint8_t(25 * x), std::uint8_t(30 * y), 90, std::uint8_t(x * 28 + y)});
    const gfx::Image image = gfx::Image::from_pixels(W, H, pixels);
    std::vector<Rgba> resized;
    for (int j = 0; j < TO_H; ++j)
        for (int i = 0; i < TO_W; ++i)
            resized.push_back(pixels[std::size_t(under_centre(j, TO_H, H) * W + under_centre(i, TO_W, W))]);
    const gfx::Image expected_image = gfx::Image::from_pixels(TO_W, TO_H, resized);
    gfx::Surface surface = gfx::Surface::create(40, 30, GetParam());
    gfx::Surface expected = gfx::Surface::create(40, 30, GetParam());
    for (gfx::Surface* s : {&surface, &expected}) gfx::fill(*s, {200, 120, 40});
    gfx::draw_image_stretched(surface, image, {4, 5, TO_W, TO_H});
    gfx::draw_image(expected, expected_image, {4, 5});
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(surface.pixel(x, y), expected.pixel(x, y)) << x << ", " << y;
}

}  // namespace
