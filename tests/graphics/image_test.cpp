// Images: loaded from PNG files exactly, blended by their alpha as SDL does on each layout, placed
// by their anchor, cut to a source rectangle and to the surface; a file that cannot be read is
// one AssetError naming it.
#include "tarvelune/graphics/image.hpp"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tarvelune/graphics/draw.hpp"
#include "graphics/internal/sdl_access.hpp"

namespace {

using gfx::Color;
using gfx::PixelLayout;
using gfx::Rgba;

std::string layout_name(const testing::TestParamInfo<PixelLayout>& info) {
    return info.param == PixelLayout::rgb888 ? "rgb888" : "rgb565";
}

// The colour as the surface stores it (RGB565 drops low bits).
Color as_stored(const gfx::Surface& surface, Color c) {
    const SDL_PixelFormat* format = gfx::internal::sdl_surface(surface)->format;
    Color out;
    SDL_GetRGB(SDL_MapRGB(format, c.r, c.g, c.b), format, &out.r, &out.g, &out.b);
    return out;
}

// What SDL makes of one pixel of an image with alpha on each layout. Such an image is drawn
// run-length encoded: clear pixels are skipped, opaque ones copied, and each one between is
// blended in integer steps, several channels at once in one 32-bit word (so a borrow of one
// channel can reach the next, exactly as in SDL):
// - on 32 bits, red and blue together and green alone: d + ((s - d)·a >> 8);
// - on RGB565, the three fields spread over a word and alpha cut to 5 bits: d + ((s - d)·a5 >> 5).
Uint32 blend_888(Rgba s, Uint32 d) {
    const Uint32 alpha = s.a;
    Uint32 src = Uint32(s.r) << 16 | Uint32(s.g) << 8 | s.b;
    if (alpha == 0) return d;
    if (alpha == 255) return src;
    const Uint32 s1 = src & 0xFF00FF;
    Uint32 d1 = d & 0xFF00FF;
    d1 = (d1 + ((s1 - d1) * alpha >> 8)) & 0xFF00FF;
    src &= 0xFF00;
    Uint32 d2 = d & 0xFF00;
    d2 = (d2 + ((src - d2) * alpha >> 8)) & 0xFF00;
    return d1 | d2;
}

Uint16 blend_565(Rgba s, Uint16 d) {
    const Uint32 packed_s = (Uint32(s.g & 0xFC) << 19) | (Uint32(s.r & 0xF8) << 8) | (Uint32(s.b) >> 3);
    if (s.a == 0) return d;
    if (s.a == 255) return Uint16((packed_s & 0xF81F) | ((packed_s >> 16) & 0x07E0));
    const Uint32 alpha = s.a >> 3;
    Uint32 w = (d | Uint32(d) << 16) & 0x07E0F81F;
    w += (packed_s - w) * alpha >> 5;
    w &= 0x07E0F81F;
    return Uint16(w | w >> 16);
}

Color read_565(Uint16 value) {
    SDL_PixelFormat* format = SDL_AllocFormat(SDL_PIXELFORMAT_RGB565);
    Color c;
    SDL_GetRGB(value, format, &c.r, &c.g, &c.b);
    SDL_FreeFormat(format);
    return c;
}

class ImageBlending : public testing::TestWithParam<PixelLayout> {};
INSTANTIATE_TEST_SUITE_P(Layouts, ImageBlending, testing::Values(PixelLayout::rgb888, PixelLayout::rgb565), layout_name);

// Every alpha from 0 to 255 (one per column) over several source colours (one per row), on
// several backgrounds: each pixel exactly as SDL's formula for the layout gives it.
TEST_P(ImageBlending, EveryAlphaBlendsAsSdlComputesIt) {
    const std::vector<Color> sources = {{255, 255, 255}, {0, 0, 0}, {200, 100, 37}, {1, 254, 128}, {90, 17, 240}};
    std::vector<Rgba> pixels;
    for (const Color s : sources) {
        for (int a = 0; a < 256; ++a) pixels.push_back({s.r, s.g, s.b, std::uint8_t(a)});
    }
    const gfx::Image image = gfx::Image::from_pixels(256, int(sources.size()), pixels);
    for (const Color background : {Color{0, 0, 0}, Color{255, 255, 255}, Color{129, 86, 17}, Color{40, 200, 250}}) {
        gfx::Surface surface = gfx::Surface::create(256, int(sources.size()), GetParam());
        gfx::fill(surface, background);
        gfx::draw_image(surface, image, {0, 0});
        const Color d = surface.pixel(0, 0);  // the background as stored
        const Uint32 stored = SDL_MapRGB(gfx::internal::sdl_surface(surface)->format, d.r, d.g, d.b);
        for (int y = 0; y < int(sources.size()); ++y) {
            for (int a = 0; a < 256; ++a) {
                const Rgba s = image.pixel(a, y);
                Color want;
                if (GetParam() == PixelLayout::rgb565) {
                    want = read_565(blend_565(s, Uint16(stored)));
                } else {
                    const Uint32 v = blend_888(s, stored);
                    want = {std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
                }
                ASSERT_EQ(surface.pixel(a, y), want) << "alpha " << a << " row " << y << " on " << int(d.r) << ","
                                                      << int(d.g) << "," << int(d.b);
            }
        }
    }
}

// The copy prepared for one layout must not spoil drawing on the other, nor the image itself.
TEST(ImageBlending, DrawingOnBothLayoutsInTurnGivesEachItsOwnResult) {
    const std::vector<Rgba> pixels = {{201, 99, 37, 255}, {13, 250, 77, 140}, {255, 255, 255, 0}, {7, 129, 254, 30}};
    const gfx::Image image = gfx::Image::from_pixels(4, 1, pixels);
    const auto draw = [&](PixelLayout layout) {
        gfx::Surface surface = gfx::Surface::create(4, 1, layout);
        gfx::fill(surface, {50, 60, 70});
        gfx::draw_image(surface, image, {0, 0});
        std::vector<Color> out;
        for (int x = 0; x < 4; ++x) out.push_back(surface.pixel(x, 0));
        return out;
    };
    const auto wide = draw(PixelLayout::rgb888);
    const auto narrow = draw(PixelLayout::rgb565);
    EXPECT_EQ(draw(PixelLayout::rgb888), wide);
    EXPECT_EQ(draw(PixelLayout::rgb565), narrow);
    EXPECT_EQ(draw(PixelLayout::rgb888), wide);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(image.pixel(x, 0), pixels[std::size_t(x)]) << x;
}

TEST_P(ImageBlending, HalfTransparentPixelsLandBetweenImageAndBackground) {
    const gfx::Image image = gfx::Image::from_pixels(2, 1, std::vector<Rgba>{{255, 0, 0, 128}, {0, 0, 255, 64}});
    gfx::Surface surface = gfx::Surface::create(2, 1, GetParam());
    gfx::fill(surface, {0, 255, 0});
    gfx::draw_image(surface, image, {0, 0});
    // Half red over green, a quarter blue over green; within SDL's rounding and RGB565's steps.
    const Color half = surface.pixel(0, 0);
    const Color quarter = surface.pixel(1, 0);
    EXPECT_NEAR(half.r, 128, 9);
    EXPECT_NEAR(half.g, 127, 9);
    EXPECT_EQ(half.b, 0);
    EXPECT_NEAR(quarter.g, 191, 9);
    EXPECT_NEAR(quarter.b, 64, 9);
    EXPECT_EQ(quarter.r, 0);
}

TEST_P(ImageBlending, OpaqueImagesAreCopiedExactly) {
    const std::vector<Rgba> pixels = {{10, 20, 30, 255}, {250, 128, 3, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}};
    const gfx::Image image = gfx::Image::from_pixels(2, 2, pixels);
    gfx::Surface surface = gfx::Surface::create(2, 2, GetParam());
    gfx::fill(surface, {99, 99, 99});
    gfx::draw_image(surface, image, {0, 0});
    for (int i = 0; i < 4; ++i) {
        const Rgba p = pixels[std::size_t(i)];
        EXPECT_EQ(surface.pixel(i % 2, i / 2), as_stored(surface, {p.r, p.g, p.b})) << i;
    }
}

// An 8 × 6 image whose every pixel has its own opaque colour, so each drawn pixel tells which
// image pixel it came from.
constexpr int IW = 8;
constexpr int IH = 6;
Color image_colour(int x, int y) { return {std::uint8_t(40 + x * 24), std::uint8_t(40 + y * 32), 200}; }

gfx::Image numbered_image() {
    std::vector<Rgba> pixels;
    for (int y = 0; y < IH; ++y) {
        for (int x = 0; x < IW; ++x) {
            const Color c = image_colour(x, y);
            pixels.push_back({c.r, c.g, c.b, 255});
        }
    }
    return gfx::Image::from_pixels(IW, IH, pixels);
}

constexpr int SW = 20;
constexpr int SH = 16;
constexpr Color BACKGROUND{0, 0, 0};

struct PlaceCase {
    const char* name;
    gfx::ScreenPos at;
    std::optional<gfx::Rect> source;
    gfx::PixelOffset anchor;
    int left;  ///< where the image's column 0 is expected, or INT_MIN for nothing drawn
    int top;   ///< where the image's row 0 is expected
    gfx::Rect shown{0, 0, IW, IH};  ///< the part of the image expected on the surface (before the surface's edges)
};

constexpr int NONE = std::numeric_limits<int>::min();

std::vector<PlaceCase> place_cases() {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    return {
        {"inside", {5, 4}, {}, {}, 5, 4},
        {"anchor_on_the_position", {10, 8}, {}, {3, 5}, 7, 3},
        {"off_the_left", {-3, 2}, {}, {}, -3, 2},
        {"off_the_right", {SW - 4, 2}, {}, {}, SW - 4, 2},
        {"off_the_top", {4, -2}, {}, {}, 4, -2},
        {"off_the_bottom", {4, SH - 3}, {}, {}, 4, SH - 3},
        {"over_a_corner", {-5, -4}, {}, {}, -5, -4},
        {"wholly_left", {-IW, 3}, {}, {}, NONE, 0},
        {"wholly_right", {SW, 3}, {}, {}, NONE, 0},
        {"wholly_above", {3, -IH}, {}, {}, NONE, 0},
        {"wholly_below", {3, SH}, {}, {}, NONE, 0},
        {"far_negative", {-1e12, -1e12}, {}, {}, NONE, 0},
        {"far_positive", {1e12, 1e12}, {}, {}, NONE, 0},
        {"nan", {nan, 3}, {}, {}, NONE, 0},
        {"anchor_pulls_it_in", {-10, -10}, {}, {-12, -13}, 2, 3},
        {"huge_anchor", {5, 5}, {}, {std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}, NONE, 0},
        {"rounded_to_nearest", {2.5, 3.49}, {}, {}, 3, 3},
        {"rounded_below_zero", {-0.5, -0.51}, {}, {}, 0, -1},
        {"source_rect", {6, 5}, gfx::Rect{2, 1, 3, 4}, {}, 6 - 2, 5 - 1, {2, 1, 3, 4}},
        {"source_rect_with_anchor", {6, 5}, gfx::Rect{4, 2, 4, 4}, {1, 2}, 6 - 1 - 4, 5 - 2 - 2, {4, 2, 4, 4}},
        // A rectangle reaching past the image keeps its own corner where the anchor puts it.
        {"source_past_the_image", {6, 5}, gfx::Rect{-2, -3, 6, 6}, {}, 6 + 2, 5 + 3, {0, 0, 4, 3}},
        {"source_off_the_surface", {-1, -2}, gfx::Rect{3, 2, 4, 4}, {}, -1 - 3, -2 - 2, {3, 2, 4, 4}},
        {"source_outside_the_image", {6, 5}, gfx::Rect{IW, 0, 3, 3}, {}, NONE, 0},
        {"empty_source", {6, 5}, gfx::Rect{1, 1, 0, 3}, {}, NONE, 0},
        {"source_of_extreme_numbers", {6, 5},
         gfx::Rect{std::numeric_limits<int>::min(), std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                   std::numeric_limits<int>::max()},
         {}, NONE, 0},
    };
}

class ImagePlacing : public testing::TestWithParam<PixelLayout> {};
INSTANTIATE_TEST_SUITE_P(Layouts, ImagePlacing, testing::Values(PixelLayout::rgb888, PixelLayout::rgb565), layout_name);

TEST_P(ImagePlacing, LandsByItsAnchorCutToTheSourceAndTheSurface) {
    const gfx::Image image = numbered_image();
    for (const PlaceCase& c : place_cases()) {
        gfx::Surface surface = gfx::Surface::create(SW, SH, GetParam());
        gfx::draw_image(surface, image, c.at, c.source, c.anchor);
        for (int y = 0; y < SH; ++y) {
            for (int x = 0; x < SW; ++x) {
                const int ix = c.left == NONE ? -1 : x - c.left;
                const int iy = c.left == NONE ? -1 : y - c.top;
                const bool shown = c.left != NONE && ix >= c.shown.x && ix < c.shown.x + c.shown.w &&
                                   iy >= c.shown.y && iy < c.shown.y + c.shown.h;
                const Color want = shown ? as_stored(surface, image_colour(ix, iy)) : BACKGROUND;
                ASSERT_EQ(surface.pixel(x, y), want) << c.name << " at (" << x << ", " << y << ")";
            }
        }
    }
}

TEST_P(ImagePlacing, KeepsToTheSurfacesClipRectangle) {
    const gfx::Image image = numbered_image();
    gfx::Surface surface = gfx::Surface::create(SW, SH, GetParam());
    const SDL_Rect clip{6, 5, 3, 2};
    SDL_SetClipRect(gfx::internal::sdl_surface(surface), &clip);
    gfx::draw_image(surface, image, {4, 4});
    const auto inside = [&](int x, int y) { return x >= 6 && x < 9 && y >= 5 && y < 7; };
    for (int y = 0; y < SH; ++y) {
        for (int x = 0; x < SW; ++x) {
            EXPECT_EQ(surface.pixel(x, y), inside(x, y) ? as_stored(surface, image_colour(x - 4, y - 4)) : BACKGROUND)
                << x << ", " << y;
        }
    }
}

TEST_P(ImagePlacing, SpriteIsItsRectangleAndAnchor) {
    const gfx::Image image = numbered_image();
    const gfx::Sprite sprite{{4, 0, 4, 6}, {2, 5}};
    gfx::Surface by_sprite = gfx::Surface::create(SW, SH, GetParam());
    gfx::Surface by_image = gfx::Surface::create(SW, SH, GetParam());
    gfx::draw_sprite(by_sprite, image, sprite, {9, 9});
    gfx::draw_image(by_image, image, {9, 9}, sprite.source, sprite.anchor);
    EXPECT_EQ(by_sprite.pixel(9, 9), as_stored(by_sprite, image_colour(4 + 2, 5)));
    for (int y = 0; y < SH; ++y) {
        for (int x = 0; x < SW; ++x) ASSERT_EQ(by_sprite.pixel(x, y), by_image.pixel(x, y)) << x << ", " << y;
    }
}

TEST(ImagePlacing, DrawingGivesTheSurfaceANewVersion) {
    const gfx::Image image = numbered_image();
    gfx::Surface surface = gfx::Surface::create(SW, SH);
    const std::uint64_t before = surface.version();
    gfx::draw_image(surface, image, {1, 1});
    EXPECT_NE(surface.version(), before);
}

// Files in a fresh directory of their own, removed afterwards.
class ImageFiles : public testing::Test {
protected:
    void SetUp() override {
        _dir = std::filesystem::temp_directory_path() /
               ("tarvelune-image-test-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(_dir);
        std::filesystem::create_directories(_dir);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::permissions(_dir / "unreadable.png", std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(_dir, ignored);
    }

    // A PNG written by SDL_image from known pixels, half-transparent ones included.
    std::filesystem::path write_png(const std::string& name, const std::vector<Rgba>& pixels, int width, int height) {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
        for (int i = 0; i < width * height; ++i) {
            const Rgba p = pixels[std::size_t(i)];
            auto* row = static_cast<Uint8*>(surface->pixels) + (i / width) * surface->pitch;
            reinterpret_cast<Uint32*>(row)[i % width] = SDL_MapRGBA(surface->format, p.r, p.g, p.b, p.a);
        }
        const std::filesystem::path file = _dir / name;
        EXPECT_EQ(IMG_SavePNG(surface, file.c_str()), 0) << IMG_GetError();
        SDL_FreeSurface(surface);
        return file;
    }

    std::filesystem::path write_bytes(const std::string& name, const std::string& bytes) {
        const std::filesystem::path file = _dir / name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

    static std::string bytes_of(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path _dir;
};

const std::vector<Rgba> SAMPLE = {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0},   {12, 34, 56, 1},
                                  {255, 255, 255, 254}, {90, 80, 70, 200}};

TEST_F(ImageFiles, PngLoadsWithEveryPixelAndItsAlpha) {
    const gfx::Image image = gfx::Image::load(write_png("sample.png", SAMPLE, 3, 2));
    ASSERT_EQ(image.width(), 3);
    ASSERT_EQ(image.height(), 2);
    for (int i = 0; i < 6; ++i) {
        const Rgba want = SAMPLE[std::size_t(i)];
        const Rgba got = image.pixel(i % 3, i / 3);
        // A fully transparent pixel's colour is nobody's concern; its alpha is.
        if (want.a == 0) {
            EXPECT_EQ(got.a, 0) << i;
        } else {
            EXPECT_EQ(got, want) << i;
        }
    }
    EXPECT_EQ(image.pixel(-1, 0), Rgba{});
    EXPECT_EQ(image.pixel(3, 0), Rgba{});
}

TEST_F(ImageFiles, AFileThatCannotBeReadIsOneErrorNamingItAndTheCause) {
    const std::string png = bytes_of(write_png("good.png", SAMPLE, 3, 2));
    const struct {
        const char* name;
        std::filesystem::path file;
        const char* cause;  ///< a part of what() besides the file's name
    } cases[] = {
        {"missing", _dir / "missing.png", "No such file"},
        {"directory", _dir, "directory"},
        {"truncated", write_bytes("truncated.png", png.substr(0, png.size() / 2)), "not a readable image"},
        {"header_only", write_bytes("header.png", png.substr(0, 8)), "not a readable image"},
        {"not_png", write_bytes("notes.png", "this is plain text, not a picture\n"), "not a readable image"},
        {"empty", write_bytes("empty.png", ""), "not a readable image"},
        {"corrupt", write_bytes("corrupt.png", png.substr(0, 40) + std::string(png.size() - 40, '\x55')),
         "not a readable image"},
    };
    // The error is the whole report: no library adds its own lines on stderr.
    testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        try {
            (void)gfx::Image::load(c.file);
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const gfx::AssetError& error) {
            EXPECT_EQ(error.name(), c.file.string()) << c.name;
            EXPECT_NE(std::string(error.what()).find(c.file.string()), std::string::npos) << c.name << ": " << error.what();
            EXPECT_NE(std::string(error.what()).find(c.cause), std::string::npos) << c.name << ": " << error.what();
        }
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(ImageFiles, AnUnreadableFileSaysPermissionIsDenied) {
    const std::filesystem::path file = write_png("unreadable.png", SAMPLE, 3, 2);
    std::filesystem::permissions(file, std::filesystem::perms::none);
    if (::access(file.c_str(), R_OK) == 0) GTEST_SKIP() << "this user reads files whatever their permissions (root)";
    try {
        (void)gfx::Image::load(file);
        ADD_FAILURE() << "loaded";
    } catch (const gfx::AssetError& error) {
        EXPECT_NE(std::string(error.what()).find("Permission denied"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos) << error.what();
    }
}

// The example game's atlas, as its script documents it: two 64 × 64 frames, unlit then lit, each
// anchored at (32, 40) so that the beacon's foot, 16 pixels lower, stands on the tile's centre.
TEST(BeaconsAtlas, HoldsTwoFramesAnchoredAsDocumented) {
    const gfx::Image atlas = gfx::Image::load(TARVELUNE_BEACONS_ATLAS);
    ASSERT_EQ(atlas.width(), 128);
    ASSERT_EQ(atlas.height(), 64);
    const gfx::Sprite unlit{{0, 0, 64, 64}, {32, 40}};
    const gfx::Sprite lit{{64, 0, 64, 64}, {32, 40}};
    const auto at = [&](const gfx::Sprite& frame, int x, int y) { return atlas.pixel(frame.source.x + x, y); };
    int glow = 0;
    for (const gfx::Sprite& frame : {unlit, lit}) {
        EXPECT_EQ(at(frame, 0, 0).a, 0);    // transparent around the beacon
        EXPECT_EQ(at(frame, 63, 63).a, 0);
        EXPECT_EQ(at(frame, frame.anchor.x, frame.anchor.y + 16 - 1).a, 255);  // the foot, just above the centre
        EXPECT_EQ(at(frame, frame.anchor.x, frame.anchor.y).a, 255);           // the post
    }
    EXPECT_EQ(at(unlit, 32, 6).a, 0);    // no flame on the cold beacon
    EXPECT_EQ(at(lit, 32, 8).a, 255);    // the flame
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) glow += at(lit, x, y).a > 0 && at(lit, x, y).a < 255;
    }
    EXPECT_GT(glow, 500);  // a half-transparent glow
    // Drawn on a farm-sized tile's top vertex, the foot lands on the tile's centre.
    gfx::Surface surface = gfx::Surface::create(128, 96);
    gfx::draw_sprite(surface, atlas, lit, {64, 30});
    EXPECT_NE(surface.pixel(64, 30 + 16 - 1), BACKGROUND);
    EXPECT_EQ(surface.pixel(64, 30 + 16 + 8), BACKGROUND);
}

TEST(ImageMaking, PixelsMustMatchTheSize) {
    const std::vector<Rgba> three(3);
    EXPECT_THROW((void)gfx::Image::from_pixels(2, 2, three), gfx::Error);
    EXPECT_THROW((void)gfx::Image::from_pixels(0, 3, three), gfx::Error);
    EXPECT_THROW((void)gfx::Image::from_pixels(3, -1, three), gfx::Error);
    EXPECT_EQ(gfx::Image::from_pixels(3, 1, three).width(), 3);
}

TEST(ImageMaking, AMovedFromImageIsEmptyAndDrawsNothing) {
    gfx::Image image = numbered_image();
    gfx::Image taken = std::move(image);
    EXPECT_EQ(taken.width(), IW);
    EXPECT_EQ(image.width(), 0);  // NOLINT(bugprone-use-after-move): moved-from state is part of the promise
    gfx::Surface surface = gfx::Surface::create(4, 4);
    gfx::draw_image(surface, image, {0, 0});
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) EXPECT_EQ(surface.pixel(x, y), BACKGROUND) << x << ", " << y;
    }
}

}  // namespace
