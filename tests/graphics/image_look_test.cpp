// Images drawn turned, tinted and with an opacity (draw_image_look), on surfaces with and without
// alpha; pictures with alpha copied, cut to what is drawn and written to PNG files.
#include "tarvelune/graphics/image.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tarvelune/graphics/draw.hpp"
#include "tarvelune/graphics/png_file.hpp"
#include "tests/support/files.hpp"

namespace {

using gfx::Color;
using gfx::ImageLook;
using gfx::PixelLayout;
using gfx::Rect;
using gfx::Rgba;

// Channels of 5 and 6 bits as RGB565 reads them back, so that a colour made of them is exact there.
std::uint8_t of_5_bits(int v) { return std::uint8_t(v << 3 | v >> 2); }
std::uint8_t of_6_bits(int v) { return std::uint8_t(v << 2 | v >> 4); }

// Every pixel its own colour, exact in RGB565 too: red by column, green by row.
Rgba numbered(int x, int y) { return {of_5_bits(x), of_6_bits(y + 25), of_5_bits(10), 255}; }

gfx::Image numbered_image(int width, int height) {
    std::vector<Rgba> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(numbered(x, y));
    return gfx::Image::from_pixels(width, height, pixels);
}

Color opaque(Rgba p) { return {p.r, p.g, p.b}; }

// Each flip on a 3 × 2 picture, on every layout: the diagonal flip first (x and y swapped, so the
// picture is 2 wide and 3 high), then the others, so the eight combinations are the eight turns
// and mirrors of the square.
TEST(ImageLook, FlipsTurnAndMirrorThePicture) {
    const gfx::Image image = numbered_image(3, 2);
    for (const PixelLayout layout : {PixelLayout::rgb888, PixelLayout::rgb565, PixelLayout::argb8888})
        for (int flips = 0; flips < 8; ++flips) {
            const ImageLook look{bool(flips & 1), bool(flips & 2), bool(flips & 4)};
            const int w = look.flip_diagonal ? 2 : 3, h = look.flip_diagonal ? 3 : 2;
            gfx::Surface surface = gfx::Surface::create(8, 8, layout);
            gfx::draw_image_look(surface, image, {2, 3, w, h}, std::nullopt, look);
            for (int j = 0; j < h; ++j)
                for (int i = 0; i < w; ++i) {
                    int x = look.flip_horizontal ? w - 1 - i : i;
                    int y = look.flip_vertical ? h - 1 - j : j;
                    if (look.flip_diagonal) std::swap(x, y);
                    EXPECT_EQ(surface.pixel(2 + i, 3 + j), opaque(numbered(x, y)))
                        << "flips " << flips << ", pixel (" << i << ", " << j << "), layout " << int(layout);
                }
            EXPECT_EQ(surface.pixel(1, 3), (Color{})) << "nothing beside it";
            EXPECT_EQ(surface.pixel(2 + w, 3), (Color{}));
        }
}

// Turned first, then resized: a flipped picture twice its size doubles every pixel of the turn.
TEST(ImageLook, ATurnedPictureIsResizedAfterTheTurn) {
    const gfx::Image image = numbered_image(3, 2);
    gfx::Surface surface = gfx::Surface::create(10, 10);
    gfx::draw_image_look(surface, image, {0, 0, 4, 6}, std::nullopt, {.flip_horizontal = true, .flip_diagonal = true});
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(surface.pixel(i, j), opaque(numbered(j / 2, 1 - i / 2))) << i << ", " << j;
    // Only a part of the image, cut from its rectangle.
    gfx::Surface part = gfx::Surface::create(4, 4);
    gfx::draw_image_look(part, image, {1, 1, 1, 2}, Rect{1, 0, 2, 1}, {.flip_diagonal = true});
    EXPECT_EQ(part.pixel(1, 1), opaque(numbered(1, 0)));
    EXPECT_EQ(part.pixel(1, 2), opaque(numbered(2, 0)));
}

// The map editor's own numbers: tmxrasterizer showed these pixels of a layer tinted, over nothing.
TEST(ImageLook, TintsAsTheMapEditorTints) {
    struct Case {
        Rgba source;
        Rgba tint;
        Rgba shown;
    };
    for (const Case c : {Case{{102, 153, 51, 255}, {128, 128, 128, 255}, {51, 77, 26, 255}},
                         Case{{255, 0, 127, 255}, {128, 128, 128, 255}, {128, 0, 64, 255}},
                         Case{{102, 153, 51, 170}, {255, 0, 0, 255}, {153, 0, 0, 170}},
                         Case{{102, 153, 51, 85}, {255, 0, 0, 255}, {204, 0, 0, 85}},
                         Case{{0, 255, 0, 255}, {255, 255, 255, 128}, {0, 255, 0, 128}},
                         Case{{102, 153, 51, 170}, {255, 255, 255, 128}, {153, 189, 120, 85}}}) {
        const gfx::Image image = gfx::Image::from_pixels(1, 1, std::vector<Rgba>{c.source});
        gfx::Surface surface = gfx::Surface::create(2, 2, PixelLayout::argb8888);
        gfx::draw_image_look(surface, image, {0, 0, 1, 1}, std::nullopt, {.tint = c.tint});
        const Rgba got = surface.pixel_rgba(0, 0);
        EXPECT_EQ(got, c.shown) << int(got.r) << ", " << int(got.g) << ", " << int(got.b) << ", " << int(got.a);
    }
}

// An opacity multiplies alpha in 256ths cut to 255ths, and blends with what lies beneath: over an
// opaque pixel, as over the window; over a partly transparent one, both colours weighted by their
// alpha, as the editor lays a layer over another.
TEST(ImageLook, OpacityBlendsWithWhatLiesBeneath) {
    const gfx::Image red = gfx::Image::from_pixels(1, 1, std::vector<Rgba>{{200, 100, 50, 255}});
    // Over nothing, the alpha is the opacity's: 0.6 gives 152, 0.3 gives 75, as in the editor.
    for (const auto& [opacity, alpha] : {std::pair{0.6, 152}, {0.3, 75}, {0.5, 127}, {0.99, 252}, {1.0, 255}}) {
        gfx::Surface surface = gfx::Surface::create(1, 1, PixelLayout::argb8888);
        gfx::draw_image_look(surface, red, {0, 0, 1, 1}, std::nullopt, {.opacity = opacity});
        EXPECT_EQ(surface.pixel_rgba(0, 0), (Rgba{200, 100, 50, std::uint8_t(alpha)})) << opacity;
    }
    // Over an opaque pixel, on every layout: within one of the exact blend with alpha, within
    // two on a window's layout, which SDL's blitter blends, within RGB565's steps on that.
    for (const PixelLayout layout : {PixelLayout::rgb888, PixelLayout::rgb565, PixelLayout::argb8888}) {
        gfx::Surface surface = gfx::Surface::create(1, 1, layout);
        gfx::fill(surface, {0, 200, 248});
        gfx::draw_image_look(surface, red, {0, 0, 1, 1}, std::nullopt, {.opacity = 0.6});
        const Rgba got = surface.pixel_rgba(0, 0);
        const double k = 152.0 / 255;
        const int slack = layout == PixelLayout::rgb565 ? 8 : layout == PixelLayout::rgb888 ? 2 : 1;
        EXPECT_NEAR(got.r, 200 * k, slack);
        EXPECT_NEAR(got.g, 100 * k + 200 * (1 - k), slack);
        EXPECT_NEAR(got.b, 50 * k + 248 * (1 - k), slack);
        EXPECT_EQ(got.a, 255);
    }
    // Over a half-transparent blue: alphas add as a layer over a layer does.
    gfx::Surface surface = gfx::Surface::create(1, 1, PixelLayout::argb8888);
    const gfx::Image blue = gfx::Image::from_pixels(1, 1, std::vector<Rgba>{{0, 0, 250, 128}});
    gfx::draw_image_look(surface, blue, {0, 0, 1, 1}, std::nullopt, {});
    // Over nothing it keeps its own, but for the rounding of its colour premultiplied in 8 bits,
    // as in the editor: 250 at alpha 128 is 125 of 128, 249.
    EXPECT_EQ(surface.pixel_rgba(0, 0), (Rgba{0, 0, 249, 128}));
    gfx::draw_image_look(surface, red, {0, 0, 1, 1}, std::nullopt, {.opacity = 0.5});
    const Rgba both = surface.pixel_rgba(0, 0);
    const double a = 127.0 / 255, under = 128.0 / 255 * (1 - a), total = a + under;
    EXPECT_NEAR(both.a, total * 255, 1);
    EXPECT_NEAR(both.r, 200 * a / total, 1);
    EXPECT_NEAR(both.b, 250 * under / total + 50 * a / total, 1);
    // No opacity draws nothing at all.
    gfx::Surface untouched = gfx::Surface::create(1, 1);
    const std::uint64_t version = untouched.version();
    gfx::draw_image_look(untouched, red, {0, 0, 1, 1}, std::nullopt, {.opacity = 0});
    EXPECT_EQ(untouched.version(), version);
}

// Drawing stays inside the surface's clip.
TEST(ImageLook, StaysInsideTheClip) {
    const gfx::Image image = numbered_image(4, 4);
    gfx::Surface surface = gfx::Surface::create(6, 6);
    surface.set_clip({1, 1, 2, 2});
    gfx::draw_image_look(surface, image, {0, 0, 4, 4}, std::nullopt, {.flip_vertical = true});
    int drawn = 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) drawn += surface.pixel(x, y) != Color{};
    EXPECT_EQ(drawn, 4);
    EXPECT_EQ(surface.pixel(1, 1), opaque(numbered(1, 2)));
}

// A picture with alpha: transparent where nothing is drawn, cut to its drawn pixels, copied
// byte for byte, written to a PNG that reads back the same, its alpha kept.
TEST(PictureWithAlpha, IsCutCopiedAndWrittenWithItsAlpha) {
    gfx::Surface surface = gfx::Surface::create(20, 10, PixelLayout::argb8888);
    EXPECT_TRUE(surface.has_alpha());
    EXPECT_EQ(surface.pixel_rgba(3, 3), Rgba{}) << "starts transparent";
    EXPECT_TRUE(surface.drawn_bounds().empty());
    const gfx::Image soft = gfx::Image::from_pixels(2, 1, std::vector<Rgba>{{10, 20, 30, 255}, {200, 150, 100, 90}});
    gfx::draw_image_look(surface, soft, {5, 4, 2, 1}, std::nullopt, {});
    gfx::draw_image_look(surface, soft, {12, 7, 2, 1}, std::nullopt, {.flip_horizontal = true});
    EXPECT_EQ(surface.drawn_bounds(), (Rect{5, 4, 9, 4}));
    const gfx::Surface cut = surface.copy(surface.drawn_bounds());
    ASSERT_EQ(cut.width(), 9);
    ASSERT_EQ(cut.height(), 4);
    EXPECT_TRUE(cut.has_alpha());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x) EXPECT_EQ(cut.pixel_rgba(x, y), surface.pixel_rgba(5 + x, 4 + y)) << x << ", " << y;
    EXPECT_EQ(cut.pixel_rgba(1, 0).a, 90);

    support::ScratchDir dir;
    gfx::write_png(cut, dir / "picture.png");
    const gfx::Image back = gfx::Image::load(dir / "picture.png");
    ASSERT_EQ(back.width(), 9);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x) EXPECT_EQ(back.pixel(x, y), cut.pixel_rgba(x, y)) << x << ", " << y;
    EXPECT_EQ(support::entries(dir.path()), std::vector<std::string>{"picture.png"}) << "no partial file left";

    // A surface without alpha is drawn whole, and written opaque.
    const gfx::Surface window = gfx::Surface::create(3, 2);
    EXPECT_EQ(window.drawn_bounds(), (Rect{0, 0, 3, 2}));
    EXPECT_EQ(window.pixel_rgba(1, 1), (Rgba{0, 0, 0, 255}));
}

// What cannot be written is one error naming the file and the cause, and leaves nothing.
TEST(PictureWithAlpha, AFileThatCannotBeWrittenIsOneError) {
    support::ScratchDir dir;
    const gfx::Surface nothing = gfx::Surface::create(0, 0, PixelLayout::argb8888);
    EXPECT_EQ(nothing.width(), 0);
    try {
        gfx::write_png(nothing, dir / "empty.png");
        ADD_FAILURE() << "a picture of no pixels was written";
    } catch (const gfx::Error& error) {
        EXPECT_NE(std::string(error.what()).find("empty.png\": the picture has no pixels"), std::string::npos) << error.what();
    }
    const gfx::Surface some = gfx::Surface::create(2, 2, PixelLayout::argb8888);
    try {
        gfx::write_png(some, dir / "no such folder" / "out.png");
        ADD_FAILURE() << "written into a folder that does not exist";
    } catch (const gfx::Error& error) {
        EXPECT_NE(std::string(error.what()).find("cannot write \""), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("out.png\": "), std::string::npos) << error.what();
    }
    EXPECT_TRUE(support::entries(dir.path()).empty());
}

}  // namespace
