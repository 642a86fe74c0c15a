// Shapes hanging off the surface, far away or made of extreme numbers: clipped exactly, and never
// a byte written outside the pixels, in every pixel size the span writer handles.
#include "tarvelune/graphics/draw.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "graphics/internal/sdl_access.hpp"
#include "tests/support/surface_pixels.hpp"

namespace {

using gfx::ScreenPos;
using support::INK;
using support::IntPoint;
using support::painted;
using support::pixels_where;
using support::same_pixels;

// Discs with centres at the ends of the int range need it: the square of 39 - INT_MIN is already
// above 2^62, and the sum of two such squares would not fit a signed 64-bit integer. The
// `__extension__` keeps pedantic builds from warning about the non-standard type.
__extension__ using Wide = __int128;

constexpr int W = 40;
constexpr int H = 30;
// Has to differ from the bytes the shapes write, or a stray write would look like an untouched
// guard.
constexpr std::uint8_t GUARD = 0xA5;

// A surface whose pixels sit inside a larger buffer: a guard row above and below, guard bytes
// after every row. A write past the buffer is caught by the address sanitizer, a stray write
// inside it by the guards.
class GuardedSurface {
public:
    explicit GuardedSurface(Uint32 format) {
        const int bytes = SDL_BYTESPERPIXEL(format);
        // Room for three more pixels per row, rounded up to a multiple of four bytes. At three
        // bytes a pixel that is 43 * 3 = 129, rounded to 132, which leaves 12 guard bytes after
        // the 120 of the row; at one byte a pixel it is 44, which leaves 4.
        _pitch = ((W + 3) * bytes + 3) / 4 * 4;
        _row_bytes = W * bytes;
        _buffer.assign(std::size_t(_pitch) * (H + 2), GUARD);
        // Clears only the pixel part of the middle rows. Row 0, row H + 1 and the end of each row
        // keep the guard value.
        for (int y = 1; y <= H; ++y) std::fill_n(_buffer.begin() + y * _pitch, _row_bytes, 0);
        // The pixels start one pitch into the buffer, after the upper guard row. SDL uses this
        // memory without copying it, so `_buffer` must neither be resized nor go away while `_sdl`
        // exists.
        _sdl = SDL_CreateRGBSurfaceWithFormatFrom(_buffer.data() + _pitch, W, H, SDL_BITSPERPIXEL(format), _pitch,
                                                  format);
        // Only indexed formats have a palette. A failed creation is passed over here and caught by
        // the test, which asserts that the SDL surface isn't null.
        if (_sdl != nullptr && _sdl->format->palette != nullptr) {
            // Black for the background, white for the ink; the rest never comes nearer.
            std::vector<SDL_Color> colors(_sdl->format->palette->ncolors, SDL_Color{128, 0, 128, 255});
            // Index 0 must be the background, as the buffer's pixels were cleared to zero.
            colors[0] = {0, 0, 0, 255};
            colors[1] = {255, 255, 255, 255};
            SDL_SetPaletteColors(_sdl->format->palette, colors.data(), 0, int(colors.size()));
        }
        surface = gfx::internal::borrow_surface(_sdl);
    }
    // The destructor's body runs before the members are destroyed, so `_buffer` still exists while
    // SDL releases the surface. SDL does not free pixels that the caller supplied.
    ~GuardedSurface() { SDL_FreeSurface(_sdl); }
    // A copy would free the same SDL surface twice, and its pixels would lie in the other object's
    // buffer.
    GuardedSurface(const GuardedSurface&) = delete;
    GuardedSurface& operator=(const GuardedSurface&) = delete;

    bool guards_intact() const {
        for (std::size_t i = 0; i < _buffer.size(); ++i) {
            const std::size_t row = i / _pitch;
            // Splits a buffer offset into row and column. At three bytes a pixel, offset 257 is
            // row 1, column 125: past the 120 pixel bytes, so it must still hold the guard value.
            const bool pixel = row >= 1 && row <= H && int(i % _pitch) < _row_bytes;
            if (!pixel && _buffer[i] != GUARD) return false;
        }
        return true;
    }

    // Starts out wrapping null because the SDL surface exists only once the constructor's body has
    // made it.
    gfx::Surface surface = gfx::internal::borrow_surface(nullptr);

private:
    std::vector<std::uint8_t> _buffer;
    int _pitch = 0;
    int _row_bytes = 0;
    SDL_Surface* _sdl = nullptr;
};

struct Format {
    const char* name;
    Uint32 format;
};

// The cast drops any fraction and is undefined for NaN, infinity or 1e300. It is therefore used
// only for corners that are whole numbers up to 1e12, which a double holds exactly; the other
// cases state their expected pixels directly.
std::vector<IntPoint> to_int(std::span<const ScreenPos> points) {
    std::vector<IntPoint> out;
    for (const ScreenPos& p : points) out.push_back({std::int64_t(p.x), std::int64_t(p.y)});
    return out;
}

// Converts the corners once and keeps them inside the returned function, which outlives the
// argument.
std::function<bool(int, int)> polygon_pixels(std::vector<ScreenPos> points) {
    return [poly = to_int(points)](int x, int y) { return support::polygon_covers(poly, x, y); };
}

// A pixel exactly on the radius counts as inside. For the disc at (-3, 15) with radius 6, row 15
// is covered up to x = 3, where 6 * 6 equals 36. The 64-bit parameters keep `x - cx` from
// overflowing for a centre at INT_MIN.
std::function<bool(int, int)> disc_pixels(std::int64_t cx, std::int64_t cy, std::int64_t r) {
    return [=](int x, int y) { return Wide(x - cx) * (x - cx) + Wide(y - cy) * (y - cy) <= Wide(r) * r; };
}

// Both ends are inclusive, unlike a rectangle's left plus width: a rectangle at -5 with width 10
// ends at column 4, so its visible box is 0 to 4.
std::function<bool(int, int)> box_pixels(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
    return [=](int x, int y) { return x >= left && x <= right && y >= top && y <= bottom; };
}

std::function<bool(int, int)> nothing() {
    return [](int, int) { return false; };
}

std::function<bool(int, int)> everything() {
    return [](int, int) { return true; };
}

// Corners run top, right, bottom, left, with half extents, so the full width is twice `half_w`.
std::vector<ScreenPos> diamond(double cx, double cy, double half_w, double half_h) {
    return {{cx, cy - half_h}, {cx + half_w, cy}, {cx, cy + half_h}, {cx - half_w, cy}};
}

struct ClipCase {
    const char* name;
    std::function<void(gfx::Surface&)> draw;
    // Asked only about pixels on the surface, so it describes the shape after clipping.
    std::function<bool(int, int)> expected;
};

std::vector<ClipCase> clip_cases() {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Finite, yet its square is beyond the range of a double, so any product of two such
    // coordinates turns into infinity.
    constexpr double big = 1e300;
    // The points are captured by value, since the braced lists in the table are gone by the time a
    // case is drawn.
    const auto fill_poly = [](std::vector<ScreenPos> points) {
        return [points](gfx::Surface& s) { gfx::fill_polygon(s, INK, points); };
    };
    const auto outline = [](std::vector<ScreenPos> points) {
        return [points](gfx::Surface& s) { gfx::draw_polygon(s, INK, points); };
    };
    const auto rect = [](int l, int t, int w, int h) { return [=](gfx::Surface& s) { gfx::fill_rect(s, INK, l, t, w, h); }; };
    const auto circle = [](int x, int y, int r) { return [=](gfx::Surface& s) { gfx::fill_circle(s, INK, x, y, r); }; };
    // Several cases sit right at a limit. INT_MIN + INT_MAX is -1, so both the rectangle from
    // INT_MIN and the disc centred there end just left of column 0. The rectangle at INT_MAX - 5
    // has a right edge that no int can hold. The line from (-1e12, 5) to (1e12, 6) is at exactly
    // 5.5 at x = 0, where the tie stays on row 5, and from x = 1 on it rounds to 6.
    return {
        {"rect_off_left", rect(-5, 10, 10, 5), box_pixels(0, 10, 4, 14)},
        {"rect_off_right", rect(35, 10, 10, 5), box_pixels(35, 10, 39, 14)},
        {"rect_off_top", rect(10, -4, 5, 6), box_pixels(10, 0, 14, 1)},
        {"rect_off_bottom", rect(10, 27, 5, 6), box_pixels(10, 27, 14, 29)},
        {"rect_over_everything", rect(-1000000000, -1000000000, 2000000000, 2000000000), everything()},
        {"rect_far_away", rect(1000000, -1000000, 10, 10), nothing()},
        {"rect_past_int_range", rect(INT_MAX - 5, 0, INT_MAX, 10), nothing()},
        {"rect_from_int_min", rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX), nothing()},
        {"disc_off_left", circle(-3, 15, 6), disc_pixels(-3, 15, 6)},
        {"disc_off_right", circle(42, 15, 6), disc_pixels(42, 15, 6)},
        {"disc_off_top", circle(20, -4, 6), disc_pixels(20, -4, 6)},
        {"disc_off_bottom", circle(20, 33, 6), disc_pixels(20, 33, 6)},
        {"disc_far_away", circle(-1000000000, 15, 10), nothing()},
        {"disc_over_everything", circle(20, 15, INT_MAX), everything()},
        {"disc_huge_far_corner", circle(INT_MAX, INT_MAX, INT_MAX), disc_pixels(INT_MAX, INT_MAX, INT_MAX)},
        {"disc_huge_far_left", circle(INT_MIN, 15, INT_MAX), disc_pixels(INT_MIN, 15, INT_MAX)},
        {"diamond_off_left", fill_poly(diamond(2, 15, 12, 8)), polygon_pixels(diamond(2, 15, 12, 8))},
        {"diamond_off_right", fill_poly(diamond(37, 15, 12, 8)), polygon_pixels(diamond(37, 15, 12, 8))},
        {"diamond_off_top", fill_poly(diamond(20, 1, 12, 8)), polygon_pixels(diamond(20, 1, 12, 8))},
        {"diamond_off_bottom", fill_poly(diamond(20, 28, 12, 8)), polygon_pixels(diamond(20, 28, 12, 8))},
        {"diamond_far_away", fill_poly(diamond(-1e9, 1e9, 32, 16)), nothing()},
        {"square_of_1e9", fill_poly({{-1e9, -1e9}, {1e9, -1e9}, {1e9, 1e9}, {-1e9, 1e9}}), everything()},
        {"triangle_of_1e9", fill_poly({{-1e9, -1e9}, {1e9, 20}, {-1e9, 1e9}}),
         polygon_pixels({{-1e9, -1e9}, {1e9, 20}, {-1e9, 1e9}})},
        {"notched_of_1e12", fill_poly({{-1e12, 0}, {20, 15}, {-1e12, 29}, {1e12, 14}, {1e12, 16}}),
         polygon_pixels({{-1e12, 0}, {20, 15}, {-1e12, 29}, {1e12, 14}, {1e12, 16}})},
        {"square_of_1e300", fill_poly({{-big, -big}, {big, -big}, {big, big}, {-big, big}}), everything()},
        {"triangle_of_1e300", fill_poly({{-big, -big}, {big, -big}, {0, big}}), everything()},
        {"polygon_with_nan", fill_poly({{1, 1}, {nan, 20}, {30, 25}, {5, 28}}), nothing()},
        {"polygon_with_inf", fill_poly({{1, 1}, {inf, 20}, {30, 25}}), nothing()},
        {"outline_with_nan", outline({{1, 1}, {20, nan}, {30, 25}}), nothing()},
        {"outline_off_left", outline({{-10, 5}, {10, 5}, {10, 9}, {-10, 9}}),
         [](int x, int y) { return ((y == 5 || y == 9) && x <= 10) || (x == 10 && y >= 5 && y <= 9); }},
        {"line_along_a_row_of_1e9", outline({{-1e9, 10}, {1e9, 10}}), box_pixels(0, 10, 39, 10)},
        {"diagonal_of_1e9", outline({{-1e9, -1e9}, {1e9, 1e9}}), [](int x, int y) { return x == y; }},
        {"slight_slope_of_1e12", outline({{-1e12, 5}, {1e12, 6}}),
         [](int x, int y) { return y == (x == 0 ? 5 : 6); }},
        {"line_of_1e300", outline({{-big, 12}, {big, 12}}), box_pixels(0, 12, 39, 12)},
        {"diagonal_of_1e300", outline({{-big, -big}, {big, big}}), [](int x, int y) { return x == y; }},
        // Slope a seventh, which never puts a pixel centre halfway: the far end keeps the direction.
        {"line_toward_1e300", outline({{3, 7}, {7 * big, big}}),
         [](int x, int y) { return x >= 3 && y == 7 + ((x - 3) * 2 + 7) / 14; }},
        {"outline_beside_the_surface", outline({{-50, -50}, {-10, 100}, {-1, 3}}), nothing()},
        {"thick_outline_of_huge_width", [](gfx::Surface& s) { gfx::draw_polygon(s, INK, diamond(20, 15, 10, 5), INT_MAX); },
         everything()},
    };
}

class Clipping : public testing::TestWithParam<Format> {};

TEST_P(Clipping, ShapesAreCutAtTheEdgesAndNothingSpills) {
    for (const ClipCase& c : clip_cases()) {
        // A fresh surface for each case, so neither its ink nor a damaged guard carries over to
        // the next.
        GuardedSurface guarded(GetParam().format);
        ASSERT_NE(gfx::internal::sdl_surface(guarded.surface), nullptr) << SDL_GetError();
        c.draw(guarded.surface);
        EXPECT_TRUE(same_pixels(painted(guarded.surface), pixels_where(W, H, c.expected))) << c.name;
        // The pixel comparison sees only the surface itself, so writes into the padding or the
        // guard rows show up only here.
        EXPECT_TRUE(guarded.guards_intact()) << c.name;
    }
}

TEST_P(Clipping, FillStaysWithinThePixels) {
    GuardedSurface guarded(GetParam().format);
    gfx::fill(guarded.surface, INK);
    EXPECT_EQ(painted(guarded.surface).size(), std::size_t(W * H));
    EXPECT_TRUE(guarded.guards_intact());
}

// Covers pixels of four, two, three and one bytes, with three-byte pixels in both channel orders.
INSTANTIATE_TEST_SUITE_P(PixelSizes, Clipping,
                         testing::Values(Format{"rgb888", SDL_PIXELFORMAT_RGB888}, Format{"rgb565", SDL_PIXELFORMAT_RGB565},
                                         Format{"rgb24", SDL_PIXELFORMAT_RGB24}, Format{"bgr24", SDL_PIXELFORMAT_BGR24},
                                         Format{"index8", SDL_PIXELFORMAT_INDEX8}),
                         [](const testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

TEST(PixelBytes, ThreeBytePixelsTakeTheColourExactly) {
    // Three different channel values in both byte orders show up swapped channels, which white ink
    // could not.
    for (const Uint32 format : {SDL_PIXELFORMAT_RGB24, SDL_PIXELFORMAT_BGR24}) {
        GuardedSurface guarded(format);
        gfx::fill_rect(guarded.surface, {10, 20, 30}, 5, 5, 3, 1);
        EXPECT_EQ(guarded.surface.pixel(5, 5), (gfx::Color{10, 20, 30}));
        EXPECT_EQ(guarded.surface.pixel(7, 5), (gfx::Color{10, 20, 30}));
        // Pixel 8 begins right after the last byte of pixel 7, so storing four bytes for a
        // three-byte pixel would spill into it.
        EXPECT_EQ(guarded.surface.pixel(8, 5), (gfx::Color{0, 0, 0}));
        EXPECT_EQ(guarded.surface.pixel(4, 5), (gfx::Color{0, 0, 0}));
    }
}

TEST(PixelBytes, SurfacesBelowAByteAPixelAreLeftAlone) {
    SDL_Surface* sdl = SDL_CreateRGBSurfaceWithFormat(0, W, H, 1, SDL_PIXELFORMAT_INDEX1MSB);
    ASSERT_NE(sdl, nullptr) << SDL_GetError();
    // Keeps the raw bytes, padding included, so that a change to any bit is noticed without having
    // to decode pixels.
    std::vector<std::uint8_t> before(static_cast<std::uint8_t*>(sdl->pixels),
                                     static_cast<std::uint8_t*>(sdl->pixels) + sdl->pitch * H);
    gfx::Surface surface = gfx::internal::borrow_surface(sdl);
    gfx::fill(surface, INK);
    gfx::fill_rect(surface, INK, 0, 0, W, H);
    gfx::fill_polygon(surface, INK, diamond(20, 15, 10, 5));
    gfx::draw_polygon(surface, INK, diamond(20, 15, 10, 5));
    gfx::fill_circle(surface, INK, 20, 15, 5);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), static_cast<std::uint8_t*>(sdl->pixels)));
    SDL_FreeSurface(sdl);
}

TEST(Locking, SurfacesThatNeedALockAreLockedAndReleased) {
    // SDL run-length encodes a colour-keyed surface on its first blit; from then on its pixels
    // can only be reached under a lock.
    gfx::Surface surface = gfx::Surface::create(W, H);
    gfx::Surface target = gfx::Surface::create(W, H);
    SDL_Surface* const keyed = gfx::internal::sdl_surface(surface);
    SDL_SetColorKey(keyed, SDL_TRUE, 0);
    SDL_SetSurfaceRLE(keyed, 1);
    // The target matters only as a destination: this blit is what triggers the encoding. The
    // assertion after it makes sure the surface really needs a lock, as otherwise the test would
    // prove nothing.
    ASSERT_EQ(SDL_BlitSurface(keyed, nullptr, gfx::internal::sdl_surface(target), nullptr), 0) << SDL_GetError();
    ASSERT_TRUE(SDL_MUSTLOCK(keyed));
    gfx::fill(surface, {0, 0, 0});
    gfx::fill_rect(surface, INK, 2, 2, 3, 3);
    gfx::fill_polygon(surface, INK, diamond(20, 15, 4, 4));
    gfx::draw_polygon(surface, INK, diamond(20, 15, 6, 6));
    gfx::fill_circle(surface, INK, 30, 20, 2);
    // SDL counts nested locks here, so zero means each lock taken while drawing was released.
    EXPECT_EQ(keyed->locked, 0);
    // One point for each shape: inside the rectangle, the centre of the filled diamond, the top
    // corner of the outline (15 - 6 = 9), which the smaller filled one doesn't reach, and the
    // lowest pixel of the disc (20 + 2 = 22).
    EXPECT_EQ(surface.pixel(3, 3), INK);
    EXPECT_EQ(surface.pixel(20, 15), INK);
    EXPECT_EQ(surface.pixel(20, 9), INK);
    EXPECT_EQ(surface.pixel(30, 22), INK);
    // Checked again because reading pixels back needs the lock as well and must not leave it held.
    EXPECT_EQ(keyed->locked, 0);
}

}  // namespace
