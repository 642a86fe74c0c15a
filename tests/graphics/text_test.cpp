// Text: the system's font found by family, lines measured and drawn inside their box, blended by
// coverage, cut at every edge exactly as the same line drawn whole, on both layouts; a font that
// cannot be had is one AssetError naming it.
#include "tarvelune/graphics/text.hpp"

#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tarvelune/graphics/draw.hpp"
#include "graphics/internal/sdl_access.hpp"
#include "tests/support/surface_pixels.hpp"

namespace {

using gfx::Color;
using gfx::PixelLayout;

// Debian's fonts-dejavu-core, which the project's set-up installs.
constexpr const char* FAMILY = "DejaVu Sans";
// The black that a new surface starts with, so a pixel that differs from it was touched by the
// drawing under test.
constexpr Color BACKGROUND{0, 0, 0};
constexpr Color INK{255, 255, 255};  // exact in both layouts

// Looked up on the first call and shared by the tests from then on. If the lookup throws, the
// static stays unset and the next call tries again.
const gfx::Font& font() {
    static const gfx::Font font = gfx::Font::find(FAMILY);
    return font;
}

// GoogleTest appends this to each test's name, so it has to be letters, digits or underscores and
// differ between the parameters. Anything but rgb888 is called rgb565 here: a third layout needs a
// branch of its own.
std::string layout_name(const testing::TestParamInfo<PixelLayout>& info) {
    return info.param == PixelLayout::rgb888 ? "rgb888" : "rgb565";
}

TEST(FontLookup, FindsTheFamilysFileThroughFontconfig) {
    const std::filesystem::path file = font().file();
    EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
    // This matches the bold file's name as well if it starts alike, so the comparison with the
    // bold font below is what shows that the style part of the request counts.
    EXPECT_NE(file.filename().string().find("DejaVuSans"), std::string::npos) << file;
    const gfx::Font bold = gfx::Font::find("DejaVu Sans:bold");
    EXPECT_NE(bold.file(), file);
    // The same file opened by its path measures alike.
    const gfx::Font by_path = gfx::Font::open(file);
    EXPECT_EQ(by_path.measure("Tarvelune", 20), font().measure("Tarvelune", 20));
}

TEST(FontLookup, AFontThatCannotBeHadIsOneErrorNamingIt) {
    // The process id keeps test runs going on at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("tarvelune-text-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Both streams are temporaries, closed at the end of their statement, so the files are
    // complete on disk before any case opens them: one with text in it, one with no bytes at all.
    std::ofstream(dir / "notes.ttf") << "not a font at all\n";
    std::ofstream(dir / "empty.ttf");
    const struct {
        const char* name;
        // The loading is wrapped in a function so that it happens inside the try block below and
        // not while the table is being built.
        std::function<gfx::Font()> load;
        // What the error's name() must equal, character for character; the cause after it need
        // only occur somewhere in the message.
        std::string asked;
        const char* cause;
    } cases[] = {
        {"unknown_family", [] { return gfx::Font::find("Nosuch Familyname Xq"); }, "Nosuch Familyname Xq",
         "fontconfig knows no font of the family"},
        // A name with no family in it would be fontconfig's default font, which nobody asked for.
        {"empty_family", [] { return gfx::Font::find(""); }, "", "it names no font family"},
        {"style_without_family", [] { return gfx::Font::find(":bold"); }, ":bold", "it names no font family"},
        {"missing_file", [&] { return gfx::Font::open(dir / "missing.ttf"); }, (dir / "missing.ttf").string(),
         "No such file"},
        {"directory", [&] { return gfx::Font::open(dir); }, dir.string(), "directory"},
        {"not_a_font", [&] { return gfx::Font::open(dir / "notes.ttf"); }, (dir / "notes.ttf").string(),
         "it is not a font SDL_ttf can read"},
        {"empty_file", [&] { return gfx::Font::open(dir / "empty.ttf"); }, (dir / "empty.ttf").string(),
         "it is not a font SDL_ttf can read"},
    };
    for (const auto& c : cases) {
        try {
            (void)c.load();
            // Marks the failure without leaving the test, so the remaining cases still run and the
            // directory is still removed.
            ADD_FAILURE() << c.name << ": opened";
        } catch (const gfx::AssetError& error) {
            EXPECT_EQ(error.name(), c.asked) << c.name;
            EXPECT_NE(std::string(error.what()).find(c.asked), std::string::npos) << c.name << ": " << error.what();
            EXPECT_NE(std::string(error.what()).find(c.cause), std::string::npos) << c.name << ": " << error.what();
        }
    }
    // Only after the loop, as the cases open their files while it runs.
    std::filesystem::remove_all(dir);
}

TEST(TextMeasure, WidthGrowsWithTheTextHeightIsTheLinesAtThatSize) {
    const gfx::TextSize one = font().measure("M", 20);
    const gfx::TextSize two = font().measure("MM", 20);
    // No ascender, descender or accent in this one, all of them in the next: equal heights show
    // that the height belongs to the font at that size, not to the ink of the text.
    const gfx::TextSize low = font().measure("ace", 20);
    const gfx::TextSize tall = font().measure("Äbjg", 20);
    EXPECT_GT(one.width, 0);
    EXPECT_GT(two.width, one.width);
    EXPECT_GT(one.height, 0);
    EXPECT_EQ(low.height, one.height);
    EXPECT_EQ(tall.height, one.height);
    // An empty line has no width but keeps the line's height, unlike a size below one, which gives
    // a default TextSize whatever the text.
    EXPECT_EQ(font().measure("", 20), (gfx::TextSize{0, one.height}));
    const gfx::TextSize big = font().measure("MM", 40);
    // Doubling the size should about double the box; asking for half as much again leaves room for
    // rounding to whole pixels and for hinting.
    EXPECT_GT(big.width, two.width * 3 / 2);
    EXPECT_GT(big.height, one.height * 3 / 2);
    EXPECT_EQ(font().measure("MM", 0), gfx::TextSize{});
    EXPECT_EQ(font().measure("MM", -3), gfx::TextSize{});
}

class TextDrawing : public testing::TestWithParam<PixelLayout> {
protected:
    static constexpr int W = 200;
    static constexpr int H = 40;
    static constexpr int SIZE = 18;
    static constexpr const char* LINE = "Hé, Tarvelune!";

    // Each call starts from a fresh black surface, so two results can be compared pixel by pixel
    // and hold nothing but their one line.
    gfx::Surface draw(gfx::ScreenPos at, Color color = INK, const char* text = LINE) const {
        gfx::Surface surface = gfx::Surface::create(W, H, GetParam());
        gfx::draw_text(surface, font(), text, at, color, SIZE);
        return surface;
    }
};
INSTANTIATE_TEST_SUITE_P(Layouts, TextDrawing, testing::Values(PixelLayout::rgb888, PixelLayout::rgb565), layout_name);

TEST_P(TextDrawing, InkStaysInTheMeasuredBoxAndBlendsItsEdges) {
    const gfx::TextSize box = font().measure(LINE, SIZE);
    // The line has to end before the right edge, or ink running out of its box there would be cut
    // off and go unnoticed.
    ASSERT_LT(box.width + 10, W);
    const gfx::Surface surface = draw({10, 5});
    int full = 0;
    int partial = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const Color c = surface.pixel(x, y);
            if (c == BACKGROUND) continue;
            // The box is half open: a width of 120 allows columns 10 to 129. The grey check that
            // follows is waived for rgb565, which keeps six bits of green but five of red and
            // blue, so that a drawn grey of 20 reads back as 16, 20, 16.
            EXPECT_TRUE(x >= 10 && x < 10 + box.width && y >= 5 && y < 5 + box.height) << x << ", " << y;
            // White on black: every inked pixel is a grey of its coverage.
            EXPECT_TRUE(GetParam() == PixelLayout::rgb565 || (c.r == c.g && c.g == c.b)) << x << ", " << y;
            (c == INK ? full : partial) += 1;
        }
    }
    // Without these counts a surface left blank would pass, since the loop skips every background
    // pixel.
    EXPECT_GT(full, 20);
    EXPECT_GT(partial, 20);  // edges are blended, not cut
}

TEST_P(TextDrawing, TakesTheColourWhereGlyphsCoverThePixel) {
    // Full and zero channels survive rgb565 unchanged, so exact equality can be asked for in both
    // layouts.
    const Color red{255, 0, 0};
    const gfx::Surface white = draw({4, 4});
    const gfx::Surface coloured = draw({4, 4}, red);
    int covered = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            // The white drawing serves as the map of coverage. Pixels that are neither full nor
            // empty in it are blends and are not compared.
            if (white.pixel(x, y) == INK) {
                ++covered;
                EXPECT_EQ(coloured.pixel(x, y), red) << x << ", " << y;
            }
            if (white.pixel(x, y) == BACKGROUND) {
                EXPECT_EQ(coloured.pixel(x, y), BACKGROUND) << x << ", " << y;
            }
        }
    }
    EXPECT_GT(covered, 0);
}

// Over a plain background a line's pixels do not depend on where it is drawn, so a line cut by
// an edge must be the whole line's pixels, shifted, that fall on the surface.
TEST_P(TextDrawing, IsCutAtEveryEdgeExactlyAsTheWholeLine) {
    const gfx::TextSize box = font().measure(LINE, SIZE);
    const int x0 = 10;
    const int y0 = 10;
    const gfx::Surface whole = draw({double(x0), double(y0)});
    // Halves of the box hang over each edge in turn. At x = -width the last column of the box is
    // -1, and at y = H its first row is just below the surface, so those two must leave it blank.
    const struct {
        const char* name;
        int x;
        int y;
    } cases[] = {
        {"left", -box.width / 2, y0},          {"right", W - box.width / 2, y0},
        {"top", x0, -box.height / 2},          {"bottom", x0, H - box.height / 2},
        {"corner", -7, -9},                    {"wholly_left", -box.width, y0},
        {"wholly_below", x0, H},               {"far_away", -1000000000, 1000000000},
    };
    for (const auto& c : cases) {
        const gfx::Surface cut = draw({double(c.x), double(c.y)});
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                // Maps a pixel of the cut drawing to the same spot of the line in the whole one.
                // With the line at x = -60, column 0 maps to 0 + 60 + 10 = 70, the line's column
                // 60 in both. Even the farthest case stays within int: 199 + 1000000000 + 10.
                const int wx = x - c.x + x0;
                const int wy = y - c.y + y0;
                const bool in_whole = wx >= 0 && wx < W && wy >= 0 && wy < H;
                const Color want = in_whole ? whole.pixel(wx, wy) : BACKGROUND;
                // Stops at the first wrong pixel, as a misplaced line could otherwise report
                // thousands of them.
                ASSERT_EQ(cut.pixel(x, y), want) << c.name << " at (" << x << ", " << y << ")";
            }
        }
    }
}

TEST_P(TextDrawing, KeepsToTheSurfacesClipRectangle) {
    const gfx::Surface whole = draw({5, 5});
    gfx::Surface clipped = gfx::Surface::create(W, H, GetParam());
    const SDL_Rect clip{12, 8, 30, 10};
    // Set through SDL and not through the surface's own set_clip, so the drawing has to honour the
    // clip that the SDL surface itself carries.
    SDL_SetClipRect(gfx::internal::sdl_surface(clipped), &clip);
    gfx::draw_text(clipped, font(), LINE, {5, 5}, INK, SIZE);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            // The clip covers columns 12 to 41 and rows 8 to 17. The line starts at 5, 5, so its
            // left and top are cut too.
            const bool inside = x >= 12 && x < 42 && y >= 8 && y < 18;
            ASSERT_EQ(clipped.pixel(x, y), inside ? whole.pixel(x, y) : BACKGROUND) << x << ", " << y;
        }
    }
}

// The cache hands back a line by size, colour and text together: none of them may be mistaken.
TEST_P(TextDrawing, ALineDrawnAgainIsTheSameAndOthersAreNotTakenForIt) {
    const gfx::Surface first = draw({3, 3});
    const gfx::Surface other_colour = draw({3, 3}, {0, 255, 0});
    const gfx::Surface other_text = draw({3, 3}, INK, "Hé, Tarvelune?");
    // Drawn after the other colour and text, so that a cache confusing their entries would hand
    // back the wrong line here.
    const gfx::Surface again = draw({3, 3});
    gfx::Surface other_size = gfx::Surface::create(W, H, GetParam());
    gfx::draw_text(other_size, font(), LINE, {3, 3}, INK, SIZE + 4);
    // One differing pixel anywhere is enough for each of these, whereas the repeated line must
    // match in all of them.
    bool colour_differs = false;
    bool text_differs = false;
    bool size_differs = false;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            ASSERT_EQ(again.pixel(x, y), first.pixel(x, y)) << x << ", " << y;
            colour_differs |= other_colour.pixel(x, y) != first.pixel(x, y);
            text_differs |= other_text.pixel(x, y) != first.pixel(x, y);
            size_differs |= other_size.pixel(x, y) != first.pixel(x, y);
        }
    }
    EXPECT_TRUE(colour_differs);
    EXPECT_TRUE(text_differs);
    EXPECT_TRUE(size_differs);
}

// Text that changes every frame pushes older lines out of the cache; one drawn again afterwards
// is rendered anew, the same as before.
TEST_P(TextDrawing, ALinePushedOutByManyOthersIsDrawnTheSameAgain) {
    const gfx::Surface first = draw({3, 3});
    gfx::Surface scratch = gfx::Surface::create(W, H, GetParam());
    // A thousand different texts, hence a thousand separate entries, none of them equal to the
    // line drawn before and after.
    for (int i = 0; i < 1000; ++i) gfx::draw_text(scratch, font(), "Frame " + std::to_string(i), {0, 0}, INK, SIZE);
    const gfx::Surface again = draw({3, 3});
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) ASSERT_EQ(again.pixel(x, y), first.pixel(x, y)) << x << ", " << y;
    }
}

TEST_P(TextDrawing, NothingForAnEmptyLineOrASizeBelowOne) {
    // All three calls draw on the same surface, so a single look at the end covers them together.
    gfx::Surface surface = gfx::Surface::create(W, H, GetParam());
    gfx::draw_text(surface, font(), "", {5, 5}, INK, SIZE);
    gfx::draw_text(surface, font(), LINE, {5, 5}, INK, 0);
    gfx::draw_text(surface, font(), LINE, {5, 5}, INK, -4);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) ASSERT_EQ(surface.pixel(x, y), BACKGROUND) << x << ", " << y;
    }
}

// A line centred or right-aligned is the line drawn from the left edge that its measured width
// puts there, rounded as any line is: odd and even widths, whole and fractional points.
TEST_P(TextDrawing, CentredAndRightAlignedLinesStandWhereTheirWidthPutsThem) {
    struct Case {
        const char* text;
        double x;
        gfx::TextAlign align;
    };
    // Which widths come out odd depends on the font, so the table mixes texts and the flags below
    // confirm that both kinds occurred.
    const Case cases[] = {
        {LINE, 100, gfx::TextAlign::centre},   {LINE, 100.5, gfx::TextAlign::centre},
        {"I", 100, gfx::TextAlign::centre},    {"Il", 100, gfx::TextAlign::centre},
        {"M", 37.25, gfx::TextAlign::centre},  {LINE, 190, gfx::TextAlign::right},
        {"Il", 190.5, gfx::TextAlign::right},  {"M", 199.75, gfx::TextAlign::right},
        {LINE, 3.5, gfx::TextAlign::left},     {"M", -5, gfx::TextAlign::right},
    };
    bool odd = false;
    bool even = false;
    for (const Case& c : cases) {
        // Held as a double so that halving keeps the fraction: a width of 7 centred on 100 starts
        // at 96.5, which still has to be rounded, while a width of 8 starts at 96.
        const double width = font().measure(c.text, SIZE).width;
        (int(width) % 2 ? odd : even) = true;
        // For the right-aligned M at -5 the left edge is -5 - width, off the surface, so both
        // drawings stay blank there.
        const double left = c.align == gfx::TextAlign::centre ? c.x - width / 2
                            : c.align == gfx::TextAlign::right ? c.x - width
                                                                : c.x;
        const gfx::Surface expected = draw({left, 7}, INK, c.text);
        gfx::Surface aligned = gfx::Surface::create(W, H, GetParam());
        gfx::draw_text(aligned, font(), c.text, {c.x, 7}, INK, SIZE, c.align);
        EXPECT_EQ(support::first_differing_row(aligned, expected), -1) << c.text << " at " << c.x;
    }
    EXPECT_TRUE(odd && even) << "widths of both parities are tried";
}

// The ink of a right-aligned line ends just short of its point, and a centred symmetric line's
// ink is about its point, whatever the line.
TEST_P(TextDrawing, AlignedInkEndsAtItsPointOrIsCentredOnIt) {
    // Gives the first and last column holding ink, both inclusive. The starting values lie outside
    // the surface on opposite sides, so the first inked pixel replaces both.
    const auto ink_columns = [](const gfx::Surface& s) {
        int first = W;
        int last = -1;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (s.pixel(x, y) != BACKGROUND) first = std::min(first, x), last = std::max(last, x);
        return std::pair{first, last};
    };
    for (const char* text : {"HOH", "MMMM", "Tarvelune"}) {
        gfx::Surface right = gfx::Surface::create(W, H, GetParam());
        gfx::draw_text(right, font(), text, {150, 5}, INK, SIZE, gfx::TextAlign::right);
        const auto [r0, r1] = ink_columns(right);
        // The box ends before column 150, so the last inked column is at most 149; the next check
        // puts it at 146 or later, which allows up to three blank columns. The third keeps the ink
        // from starting left of the box.
        EXPECT_LT(r1, 150) << text;
        EXPECT_GE(r1, 150 - 4) << text << ": the ink ends near the point, short only by the last glyph's bearing";
        EXPECT_GT(r0, 150 - font().measure(text, SIZE).width - 1) << text;
    }
    gfx::Surface centred = gfx::Surface::create(W, H, GetParam());
    gfx::draw_text(centred, font(), "HOH", {100, 5}, INK, SIZE, gfx::TextAlign::centre);
    const auto [c0, c1] = ink_columns(centred);
    // The sum of the two columns is twice the middle, which saves halving it: ink from 80 to 119
    // gives 199, one off 200. A tolerance of 2 on the sum is one pixel on the middle.
    EXPECT_LE(std::abs((c0 + c1) - 200), 2) << c0 << ".." << c1;
}

}  // namespace
