// `tarvelune-map render` as a build runs it: the real program, the PNG it writes read back pixel
// for pixel against the engine's own picture of the map and against Tiled's, and every map it
// cannot use refused in one line, with nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <tarvelune/engine/map_drawing.hpp>
#include <tarvelune/graphics/image.hpp>
#include <tarvelune/maps/tiled.hpp>

#include "tests/support/files.hpp"
#include "tests/support/game_process.hpp"
#include "tests/support/map_files.hpp"

#ifndef TARVELUNE_MAP_TOOL
#error "TARVELUNE_MAP_TOOL must name the tarvelune-map binary"
#endif
#ifndef TARVELUNE_SOURCE_DIR
#error "TARVELUNE_SOURCE_DIR must name the source tree"
#endif

namespace {

namespace fs = std::filesystem;
using namespace support;

constexpr std::chrono::milliseconds PATIENCE{60'000};

// A 5 x 3 map of 64 x 32 tiles from a 4 x 2 atlas of flat tiles 64 x 48 (taller than the cells,
// so that they overlap as the editor draws them), its tile 0 animated (0 for 100 ms, then 5 for
// 100 ms), and a second layer half-transparent over part of it.
const char* const TILESET = R"(<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.8" tiledversion="1.8.2" name="flat" tilewidth="64" tileheight="48" tilecount="8" columns="4">
 <image source="flat.png" width="256" height="96"/>
 <tile id="0">
  <animation>
   <frame tileid="0" duration="100"/>
   <frame tileid="5" duration="100"/>
  </animation>
 </tile>
</tileset>
)";

const char* const MAP = R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" tiledversion="1.8.2" orientation="isometric" renderorder="right-down" width="5" height="3" tilewidth="64" tileheight="32" infinite="0" nextlayerid="3" nextobjectid="1">
 <tileset firstgid="1" source="flat.tsx"/>
 <layer id="1" name="ground" width="5" height="3">
  <data encoding="csv">
1,2,3,4,5,
6,7,8,1,2,
3,4,5,6,7
</data>
 </layer>
 <layer id="2" name="over" width="5" height="3" opacity="0.5" offsetx="3" offsety="-5">
  <data encoding="csv">
0,0,0,0,0,
0,8,0,0,0,
0,0,0,3,0
</data>
 </layer>
</map>
)";

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<gfx::Rgba> pixels;

    gfx::Rgba at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

Picture read_png(const fs::path& file) {
    const gfx::Image image = gfx::Image::load(file);
    Picture picture{image.width(), image.height(), {}};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) picture.pixels.push_back(image.pixel(x, y));
    return picture;
}

// The smallest rectangle holding every pixel that is not wholly transparent, those made (0, 0, 0,
// 0): the map editor's picture is its whole canvas.
Picture cut(const Picture& whole) {
    int left = whole.width, top = whole.height, right = -1, bottom = -1;
    for (int y = 0; y < whole.height; ++y)
        for (int x = 0; x < whole.width; ++x)
            if (whole.at(x, y).a != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    Picture picture{std::max(right - left + 1, 0), std::max(bottom - top + 1, 0), {}};
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) picture.pixels.push_back(whole.at(x, y).a == 0 ? gfx::Rgba{} : whole.at(x, y));
    return picture;
}

Picture picture_of(const gfx::Surface& surface) {
    Picture picture{surface.width(), surface.height(), {}};
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x) picture.pixels.push_back(surface.pixel_rgba(x, y));
    return picture;
}

// Every channel of every pixel within `tolerance`; the first pixel that is not, otherwise.
testing::AssertionResult same_picture(const Picture& seen, const Picture& expected, int tolerance = 0) {
    if (seen.width != expected.width || seen.height != expected.height)
        return testing::AssertionFailure() << "the picture is " << seen.width << " x " << seen.height << ", not "
                                           << expected.width << " x " << expected.height;
    for (int y = 0; y < seen.height; ++y) {
        for (int x = 0; x < seen.width; ++x) {
            const gfx::Rgba a = seen.at(x, y);
            const gfx::Rgba b = expected.at(x, y);
            const auto off = [&](int p, int q) { return std::abs(p - q) > tolerance; };
            if (off(a.r, b.r) || off(a.g, b.g) || off(a.b, b.b) || off(a.a, b.a))
                return testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << int(a.r) << ',' << int(a.g) << ',' << int(a.b)
                       << ',' << int(a.a) << ", not " << int(b.r) << ',' << int(b.g) << ',' << int(b.b) << ','
                       << int(b.a);
        }
    }
    return testing::AssertionSuccess();
}

struct ToolRun {
    Ending ending;
    std::string out;
    std::string err;
};

class MapRender : public testing::Test {
protected:
    void SetUp() override {
        maps.write_atlas("flat.png", 4, 2, 64, 48);
        maps.write("flat.tsx", TILESET);
        map = maps.write("town.tmx", MAP);
    }

    ToolRun tool(const std::vector<std::string>& arguments) {
        GameProcess process(dir, GameOptions{.program = TARVELUNE_MAP_TOOL, .arguments = arguments});
        const std::optional<Ending> ending = process.wait_for_exit(PATIENCE);
        if (!ending) ADD_FAILURE() << "tarvelune-map was still running, and was killed";
        return {ending.value_or(Ending{true, 9}), process.out(), process.err()};
    }

    MapDir maps;
    GameDir dir;
    fs::path map;
};

struct Drawing {
    std::vector<std::string> options;
    engine::MapPicture how;

    friend void PrintTo(const Drawing& d, std::ostream* out) {
        *out << "scale " << d.how.scale << ", rotation " << d.how.rotation << ", " << d.how.time_ms << " ms";
    }
};

class RenderedAs : public MapRender, public testing::WithParamInterface<Drawing> {};

// The file holds the engine's own picture of the map, pixel for pixel, its background
// transparent, cut to what is drawn; nothing is printed, and nothing but the file is left.
TEST_P(RenderedAs, ThePngIsTheEnginesPictureCutToWhatIsDrawn) {
    const fs::path out = dir.work() / "town.png";
    std::vector<std::string> arguments{"render", map.string(), out.string()};
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    const ToolRun run = tool(arguments);
    EXPECT_EQ(run.ending, Ending::exited(0));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(entries(dir.work()), std::vector<std::string>{"town.png"});

    const Picture seen = read_png(out);
    EXPECT_TRUE(same_picture(seen, picture_of(engine::render_map_picture(maps::load_tiled(map), GetParam().how))));
    // The corners beside the map's diamond are transparent; each edge of the picture has a pixel drawn.
    ASSERT_GT(seen.width, 0);
    ASSERT_GT(seen.height, 0);
    EXPECT_EQ(seen.at(0, 0).a, 0);
    bool top = false, bottom = false, left = false, right = false;
    for (int x = 0; x < seen.width; ++x) {
        top = top || seen.at(x, 0).a != 0;
        bottom = bottom || seen.at(x, seen.height - 1).a != 0;
    }
    for (int y = 0; y < seen.height; ++y) {
        left = left || seen.at(0, y).a != 0;
        right = right || seen.at(seen.width - 1, y).a != 0;
    }
    EXPECT_TRUE(top && bottom && left && right) << "the picture is not cut to what is drawn";
}

INSTANTIATE_TEST_SUITE_P(
    MapRender, RenderedAs,
    testing::Values(Drawing{{}, {}}, Drawing{{"--scale", "2"}, {.scale = 2}},
                    Drawing{{"--scale=0.5", "--rotation=1"}, {.scale = 0.5, .rotation = 1}},
                    Drawing{{"--rotation", "3", "--time", "150"}, {.rotation = 3, .time_ms = 150}},
                    Drawing{{"--time", "250", "--scale", "1.5", "--rotation", "2"},
                            {.scale = 1.5, .rotation = 2, .time_ms = 250}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// The animation's time shows: at 150 ms its tile is on its second frame.
TEST_F(MapRender, TheTimeAdvancesTheAnimations) {
    const fs::path first = dir.work() / "first.png";
    const fs::path later = dir.work() / "later.png";
    ASSERT_EQ(tool({"render", map.string(), first.string(), "--time", "99"}).ending, Ending::exited(0));
    ASSERT_EQ(tool({"render", map.string(), later.string(), "--time", "150"}).ending, Ending::exited(0));
    EXPECT_FALSE(same_picture(read_png(first), read_png(later)));
}

// A build's thumbnail of the harbour is the picture the map editor's own renderer makes of it,
// still and one ripple of the water on; the harbour draws no partial alpha, so to the byte.
TEST_F(MapRender, TheHarbourIsDrawnAsTiledDrawsIt) {
    if (!have_program("tmxrasterizer")) GTEST_SKIP() << "tmxrasterizer is not installed (Debian package tiled)";
    const fs::path harbour = fs::path(TARVELUNE_SOURCE_DIR) / "examples/harbour/assets/harbour.tmx";
    for (const char* time : {"0", "300", "700"}) {
        SCOPED_TRACE(std::string("at ") + time + " ms");
        const fs::path ours = dir.work() / (std::string("ours-") + time + ".png");
        const fs::path tiled = dir.root() / (std::string("tiled-") + time + ".png");
        ASSERT_EQ(tool({"render", harbour.string(), ours.string(), "--time", time}).ending, Ending::exited(0));
        const std::string command = std::string("QT_QPA_PLATFORM=offscreen tmxrasterizer --no-smoothing") +
                                    " --advance-animations " + time + " '" + harbour.string() + "' '" +
                                    tiled.string() + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const Picture drawn = read_png(ours);
        EXPECT_TRUE(same_picture(drawn, cut(drawn)));  // cut to what is drawn already
        EXPECT_TRUE(same_picture(drawn, cut(read_png(tiled))));
    }
}

// An OUT.png already there is replaced whole.
TEST_F(MapRender, AnOldPictureIsReplaced) {
    const fs::path out = dir.work() / "town.png";
    write_file(out, "an old picture");
    ASSERT_EQ(tool({"render", map.string(), out.string(), "--scale", "0.25"}).ending, Ending::exited(0));
    EXPECT_TRUE(same_picture(read_png(out), picture_of(engine::render_map_picture(maps::load_tiled(map),
                                                                                  {.scale = 0.25}))));
    EXPECT_EQ(entries(dir.work()), std::vector<std::string>{"town.png"});
}

struct Fault {
    std::string name;
    std::string map_file{};      ///< written as town.tmx, unless empty: the map of SetUp
    std::string tileset_file{};  ///< written as flat.tsx, unless empty
    bool remove_atlas = false;

    friend void PrintTo(const Fault& f, std::ostream* out) { *out << f.name; }
};

class Refused : public MapRender, public testing::WithParamInterface<Fault> {};

// A map the tool cannot use: status 1, the reader's one line after the tool's name, nothing on
// stdout, and the old picture left as it was.
TEST_P(Refused, AMapThatCannotBeUsedIsOneLineAndStatusOne) {
    const Fault& fault = GetParam();
    if (!fault.map_file.empty()) maps.write("town.tmx", fault.map_file);
    if (!fault.tileset_file.empty()) maps.write("flat.tsx", fault.tileset_file);
    if (fault.remove_atlas) fs::remove(maps / "flat.png");
    std::string cause;
    try {
        maps::load_tiled(map);
        FAIL() << "the map reads";
    } catch (const maps::MapError& error) {
        cause = error.what();
    }
    const fs::path out = dir.work() / "town.png";
    write_file(out, "an old picture");
    const ToolRun run = tool({"render", map.string(), out.string()});
    EXPECT_EQ(run.ending, Ending::exited(1));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "tarvelune-map: " + cause + "\n");
    EXPECT_EQ(read_file(out), "an old picture");
    EXPECT_EQ(entries(dir.work()), std::vector<std::string>{"town.png"});
}

std::string with(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    MapRender, Refused,
    testing::Values(Fault{"Malformed", "<map orientation=\"isometric\"><layer>"},
                    Fault{"Orthogonal", with(MAP, "isometric", "orthogonal")},
                    Fault{"UnknownEncoding", with(MAP, "encoding=\"csv\"", "encoding=\"hex\"")},
                    Fault{"ShortData", with(MAP, "3,4,5,6,7\n", "3,4,5,6\n")},
                    Fault{"TileInNoTileset", with(MAP, "1,2,3,4,5,", "1,2,3,4,99,")},
                    Fault{"MissingTileset", with(MAP, "flat.tsx", "gone.tsx")},
                    Fault{"MalformedTileset", "", "<tileset"}, Fault{"MissingImage", "", "", true}),
    [](const auto& info) { return info.param.name; });

TEST_F(MapRender, AMissingMapIsOneLine) {
    const fs::path missing = maps / "nowhere.tmx";
    const ToolRun run = tool({"render", missing.string(), (dir.work() / "out.png").string()});
    EXPECT_EQ(run.ending, Ending::exited(1));
    EXPECT_EQ(run.err, "tarvelune-map: cannot load \"" + missing.string() + "\": No such file or directory\n");
    EXPECT_TRUE(entries(dir.work()).empty());
}

// A picture that cannot be written names the file; nothing is left of it.
TEST_F(MapRender, AnOutputThatCannotBeWrittenIsOneLine) {
    const fs::path out = dir.work() / "no-such-folder" / "town.png";
    const ToolRun run = tool({"render", map.string(), out.string()});
    EXPECT_EQ(run.ending, Ending::exited(1));
    EXPECT_EQ(run.out, "");
    const std::string start = "tarvelune-map: cannot write \"" + out.string() + "\": ";
    EXPECT_EQ(run.err.substr(0, start.size()), start) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_TRUE(entries(dir.work()).empty());
}

// A command line it cannot follow: one line saying why and how it is used, status 1.
TEST_F(MapRender, AWrongCommandLineIsOneLineWithTheUsage) {
    const ToolRun run = tool({"render", map.string(), "--scale", "8", "out.png"});
    EXPECT_EQ(run.ending, Ending::exited(1));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "tarvelune-map: --scale 8 is not between 0.25 and 4; usage: tarvelune-map render MAP OUT.png "
              "[--scale S] [--rotation R] [--time MS] | view MAP\n");
    const ToolRun help = tool({"--help"});
    EXPECT_EQ(help.ending, Ending::exited(0));
    EXPECT_EQ(help.out, "usage: tarvelune-map render MAP OUT.png [--scale S] [--rotation R] [--time MS] | view MAP\n");
    EXPECT_EQ(help.err, "");
}

// A map with nothing on it has no picture, and a PNG file cannot be empty.
TEST_F(MapRender, AnEmptyMapIsOneLine) {
    maps.write("town.tmx", with(with(MAP, "1,2,3,4,5,\n6,7,8,1,2,\n3,4,5,6,7", "0,0,0,0,0,\n0,0,0,0,0,\n0,0,0,0,0"),
                                "0,8,0,0,0,\n0,0,0,3,0", "0,0,0,0,0,\n0,0,0,0,0"));
    const ToolRun run = tool({"render", map.string(), (dir.work() / "out.png").string()});
    EXPECT_EQ(run.ending, Ending::exited(1));
    EXPECT_EQ(run.err, "tarvelune-map: \"" + map.string() + "\" draws nothing, and a PNG file cannot be empty\n");
    EXPECT_TRUE(entries(dir.work()).empty());
}

}  // namespace
