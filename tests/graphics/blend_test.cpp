// Shapes in a colour with its opacity, on both layouts: the very pixels the solid shape paints,
// each blended once with what lay under it by the rounded formula, and nothing else touched.
#include "tarvelune/graphics/draw.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/surface_pixels.hpp"

namespace {

using gfx::Color;
using gfx::PixelLayout;
using gfx::Rgba;
using gfx::ScreenPos;

// Wide and tall enough for the shapes below to have clear ground around them, yet small enough to
// compare pixel by pixel for each shape, colour and layout.
constexpr int W = 120;
constexpr int H = 90;

// The returned text becomes the suffix of the test's name, so it may hold only letters, digits and
// underscores.
std::string layout_name(const testing::TestParamInfo<PixelLayout>& info) {
    return info.param == PixelLayout::rgb888 ? "rgb888" : "rgb565";
}

// Under every shape lies a different colour at each pixel, so a pixel blended twice, or with a
// neighbour's colour, shows.
void paint_background(gfx::Surface& surface) {
    // Red stays below 256, but green passes it from row 86 on and wraps: 86 * 3 = 258 is stored as
    // 2. No earlier row has that green, since they hold multiples of three, so in rgb888 no two
    // pixels share both red and green.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            gfx::fill_rect(surface, Color{std::uint8_t(x * 2), std::uint8_t(y * 3), std::uint8_t((x * 7 + y * 5) % 256)},
                           x, y, 1, 1);
}

// A shape drawn once in a colour without opacity and once in one with it.
struct Shape {
    std::string name;
    std::function<void(gfx::Surface&, Color)> solid;
    // Must call the same function with the same geometry as `solid`, because the tests take the
    // pixels of one as the expected pixels of the other.
    std::function<void(gfx::Surface&, Rgba)> blended;
};

const std::array<ScreenPos, 4> DIAMOND{{{60, 10}, {92, 26}, {60, 42}, {28, 26}}};
// The corners are fractions, so both overloads have to round them alike to cover the same pixels.
const std::array<ScreenPos, 4> SLANTED{{{10.3, 50.6}, {50.5, 45.25}, {44.7, 80.1}, {5.5, 70.9}}};
// Concave, and crossing itself: the even-odd filler adds its boundary to its inside.
const std::array<ScreenPos, 6> ARROW{{{70, 50}, {110, 60}, {80, 65}, {112, 85}, {72, 88}, {90, 70}}};

// The two lambdas of an entry differ only in the type of the colour, and that type picks the
// overload. The panel starts at x = -10, so clipping at the left edge is covered too: only columns
// 0 to 59 can be painted.
std::vector<Shape> shapes() {
    return {
        {"tile_diamond", [](gfx::Surface& s, Color c) { gfx::fill_polygon(s, c, DIAMOND); },
         [](gfx::Surface& s, Rgba c) { gfx::fill_polygon(s, c, DIAMOND); }},
        {"slanted_quad", [](gfx::Surface& s, Color c) { gfx::fill_polygon(s, c, SLANTED); },
         [](gfx::Surface& s, Rgba c) { gfx::fill_polygon(s, c, SLANTED); }},
        {"concave_polygon", [](gfx::Surface& s, Color c) { gfx::fill_polygon(s, c, ARROW); },
         [](gfx::Surface& s, Rgba c) { gfx::fill_polygon(s, c, ARROW); }},
        {"outline", [](gfx::Surface& s, Color c) { gfx::draw_polygon(s, c, ARROW); },
         [](gfx::Surface& s, Rgba c) { gfx::draw_polygon(s, c, ARROW); }},
        {"thick_outline", [](gfx::Surface& s, Color c) { gfx::draw_polygon(s, c, DIAMOND, 5); },
         [](gfx::Surface& s, Rgba c) { gfx::draw_polygon(s, c, DIAMOND, 5); }},
        {"panel", [](gfx::Surface& s, Color c) { gfx::fill_rect(s, c, -10, 30, 70, 25); },
         [](gfx::Surface& s, Rgba c) { gfx::fill_rect(s, c, -10, 30, 70, 25); }},
        {"disc", [](gfx::Surface& s, Color c) { gfx::fill_circle(s, c, 100, 20, 17); },
         [](gfx::Surface& s, Rgba c) { gfx::fill_circle(s, c, 100, 20, 17); }},
        {"whole_surface", [](gfx::Surface& s, Color c) { gfx::fill(s, c); },
         [](gfx::Surface& s, Rgba c) { gfx::fill(s, c); }},
    };
}

class Blending : public testing::TestWithParam<PixelLayout> {
protected:
    gfx::Surface make() const { return gfx::Surface::create(W, H, GetParam()); }

    // The colour a pixel of this layout holds once `c` is stored in it.
    Color stored(Color c) const {
        // A round trip through a single pixel applies the layout's own loss of precision. In
        // rgb565 the channels keep five or six bits, so a full eight-bit result could not be
        // compared directly with what a surface returns.
        gfx::Surface one = gfx::Surface::create(1, 1, GetParam());
        gfx::fill(one, c);
        return one.pixel(0, 0);
    }
};
INSTANTIATE_TEST_SUITE_P(Layouts, Blending, testing::Values(PixelLayout::rgb888, PixelLayout::rgb565), layout_name);

// Adding 127 before the division rounds to the nearest value instead of down. With opacity 1, a
// channel of 250 over 0 gives (250 + 127) / 255 = 1, while 40 over 0 gives 167 / 255 = 0. The
// largest sum, 255 * 255 + 127, still divides to 255, so the result fits the byte.
std::uint8_t mix(int over, int under, int a) { return std::uint8_t((over * a + under * (255 - a) + 127) / 255); }

TEST_P(Blending, EveryPixelTheSolidShapePaintsIsBlendedOnceAndNoOther) {
    // Opacities 1 and 254 sit right beside the two ends, where a shortcut for clear or solid
    // colours must not yet apply. The ends themselves, 0 and 255, have their own test below.
    const Rgba colours[] = {{255, 255, 255, 128}, {0, 0, 0, 160}, {250, 40, 10, 1}, {30, 200, 90, 254}, {90, 90, 255, 77}};
    for (const Shape& shape : shapes()) {
        gfx::Surface where = make();
        // Drawn without the background, so that the painted pixels alone give the shape's
        // coverage.
        shape.solid(where, support::INK);
        const support::PixelSet covered = support::painted(where);
        // With an empty set the loop below would expect an untouched background, and a blended
        // shape that draws nothing would pass.
        ASSERT_FALSE(covered.empty()) << shape.name;
        for (const Rgba c : colours) {
            SCOPED_TRACE(shape.name + ", opacity " + std::to_string(c.a));
            // An untouched twin of the background: once the shape is blended, the old colours can
            // no longer be read from `surface`.
            gfx::Surface under = make();
            paint_background(under);
            gfx::Surface surface = make();
            paint_background(surface);
            shape.blended(surface, c);
            int wrong = 0;
            for (int y = 0; y < H; ++y) {
                for (int x = 0; x < W; ++x) {
                    const Color below = under.pixel(x, y);
                    // `below` is read back from a surface and so already has the layout's
                    // precision. The blend starts from that stored value, and only its result
                    // needs to go through `stored` again.
                    const Color want = covered.contains({x, y})
                                           ? stored({mix(c.r, below.r, c.a), mix(c.g, below.g, c.a), mix(c.b, below.b, c.a)})
                                           : below;
                    // The count goes up only on a mismatch, and just the first three are
                    // described, so a wholly wrong shape doesn't flood the log. The check after
                    // the loops reports the total.
                    if (surface.pixel(x, y) != want && ++wrong <= 3)
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ")" << (covered.contains({x, y}) ? ", covered," : "")
                                      << " is not the colour it should be";
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST_P(Blending, FullOpacityIsTheSolidShapeAndNoneDrawsNothing) {
    for (const Shape& shape : shapes()) {
        gfx::Surface solid = make();
        paint_background(solid);
        shape.solid(solid, {12, 34, 56});
        gfx::Surface opaque = make();
        paint_background(opaque);
        shape.blended(opaque, Rgba{12, 34, 56, 255});
        EXPECT_EQ(support::first_differing_row(opaque, solid), -1) << shape.name;

        gfx::Surface clear = make();
        paint_background(clear);
        // Taken after the background is painted, so that only the fully transparent draw can
        // change it.
        const std::uint64_t version = clear.version();
        shape.blended(clear, Rgba{12, 34, 56, 0});
        EXPECT_EQ(clear.version(), version) << shape.name << ": nothing was drawn, so the picture is the one it was";
    }
}

TEST_P(Blending, KeepsToTheClipRectangle) {
    for (const Shape& shape : shapes()) {
        gfx::Surface whole = make();
        paint_background(whole);
        shape.blended(whole, Rgba{200, 100, 0, 99});
        gfx::Surface clipped = make();
        paint_background(clipped);
        const gfx::Rect clip{25, 20, 50, 40};
        // Set only after the background is painted, or the pixels outside the clip would lack it
        // and differ from `under`.
        clipped.set_clip(clip);
        shape.blended(clipped, Rgba{200, 100, 0, 99});
        gfx::Surface under = make();
        paint_background(under);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // The right and bottom edges are exclusive: this clip takes in columns 25 to 74
                // and rows 20 to 59.
                const bool inside = x >= clip.x && x < clip.x + clip.w && y >= clip.y && y < clip.y + clip.h;
                ASSERT_EQ(clipped.pixel(x, y), inside ? whole.pixel(x, y) : under.pixel(x, y))
                    << shape.name << " at (" << x << ", " << y << ")";
            }
    }
}

// Written in braces, a colour of three channels is the solid one still.
TEST(BlendingOverloads, ThreeChannelsInBracesAreSolid) {
    gfx::Surface a = gfx::Surface::create(10, 10);
    gfx::fill(a, {40, 50, 60});
    gfx::fill_rect(a, {1, 2, 3}, 2, 2, 3, 3);
    EXPECT_EQ(a.pixel(0, 0), (Color{40, 50, 60}));
    EXPECT_EQ(a.pixel(3, 3), (Color{1, 2, 3}));
    // An opacity of 51 is a fifth of 255, so white adds 51 to four fifths of each channel: 40
    // becomes 32 + 51 = 83.
    gfx::fill_rect(a, Rgba{255, 255, 255, 51}, 0, 0, 10, 10);
    EXPECT_EQ(a.pixel(0, 0), (Color{83, 91, 99}));  // (255 * 51 + 40 * 204 + 127) / 255, and so on
}

}  // namespace
