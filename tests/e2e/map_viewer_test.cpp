// `tarvelune-map view` as a user uses it: the real program in a real window, real keys, wheel
// and pointer, the map's pixels and the status line read back and held against what the
// projection and the viewer's own line drawing give.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <tarvelune/engine/camera.hpp>
#include <tarvelune/engine/iso_math.hpp>
#include <tarvelune/graphics/draw.hpp>
#include <tarvelune/graphics/png_file.hpp>
#include <tarvelune/graphics/surface.hpp>
#include <tarvelune/graphics/text.hpp>
#include <tarvelune/maps/tiled.hpp>

#include "map_viewer.hpp"
#include "tests/e2e/keyboard.hpp"
#include "tests/e2e/pointer.hpp"
#include "tests/e2e/x11_client.hpp"
#include "tests/support/game_process.hpp"
#include "tests/support/map_files.hpp"

#ifndef TARVELUNE_MAP_TOOL
#error "TARVELUNE_MAP_TOOL must name the tarvelune-map binary"
#endif

namespace e2e {
namespace {

// A 6 x 4 map of 64 x 32 flat tiles, cell (x, y) showing tile y * 6 + x; cell (0, 0) is animated,
// tile 0 for 150 ms, then tile 23 for 150 ms.
constexpr int MAP_W = 6;
constexpr int MAP_H = 4;
const char* const MAP = R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" tiledversion="1.8.2" orientation="isometric" renderorder="right-down" width="6" height="4" tilewidth="64" tileheight="32" infinite="0" nextlayerid="2" nextobjectid="1">
 <tileset firstgid="1" name="flat" tilewidth="64" tileheight="32" tilecount="24" columns="6">
  <image source="flat.png" width="384" height="128"/>
  <tile id="0">
   <animation>
    <frame tileid="0" duration="150"/>
    <frame tileid="23" duration="150"/>
   </animation>
  </tile>
 </tileset>
 <layer id="1" name="ground" width="6" height="4">
  <data encoding="csv">
1,2,3,4,5,6,
7,8,9,10,11,12,
13,14,15,16,17,18,
19,20,21,22,23,24
</data>
 </layer>
</map>
)";

Rgb colour_of_tile(int id) {
    const std::uint32_t c = tile_colour(id);
    return {int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)};
}

// The tileset's image: 6 x 4 tiles of 64 x 32, tile i a diamond of tile_colour(i) on a
// transparent ground, filled as the projection's own diamond is, so that the pixels drawn of a
// cell are the pixels its tile covers, and the cell the line names is the cell drawn there.
void write_diamond_atlas(const std::filesystem::path& file) {
    gfx::Surface atlas = gfx::Surface::create(6 * 64, 4 * 32, gfx::PixelLayout::argb8888);
    for (int id = 0; id < 24; ++id) {
        const double x = id % 6 * 64, y = id / 6 * 32;
        const std::uint32_t c = tile_colour(id);
        const gfx::ScreenPos diamond[] = {{x + 32, y}, {x + 64, y + 16}, {x + 32, y + 32}, {x, y + 16}};
        gfx::fill_polygon(atlas, {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)}, diamond);
    }
    gfx::write_png(atlas, file);
}

// The view as the viewer opens it: the 1280 x 720 window centred on the middle cell, (3, 2).
struct View {
    engine::IsoCamera iso{64, 32};
    engine::Camera camera{map_tool::VIEW_WIDTH, map_tool::VIEW_HEIGHT};

    explicit View(int rotation = 0) {
        iso.width = MAP_W;
        iso.height = MAP_H;
        iso.grid_size = MAP_W;
        iso.rotation = rotation;
        camera.centre_on(iso, MAP_W / 2, MAP_H / 2);
    }
    // A point a quarter of a tile under the top vertex of the cell's tile, well inside it.
    Point inside(int x, int y) const {
        const engine::ScreenPos p = camera.apply(iso.to_screen(x, y));
        return {int(p.x), int(p.y) + 8};
    }
};

class MapViewer : public testing::Test {
protected:
    static constexpr std::chrono::milliseconds PATIENCE{10'000};

    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "DISPLAY is not set: run under xvfb-run";
        write_diamond_atlas(maps / "flat.png");
        map = maps.write("flat.tmx", MAP);
        x11 = std::make_unique<X11Client>();
    }

    void TearDown() override {
        if (HasFailure() && viewer) std::cout << "[the viewer's stderr]\n" << viewer->err() << '\n';
    }

    void start() {
        viewer = std::make_unique<GameProcess>(
            dir, GameOptions{.program = TARVELUNE_MAP_TOOL, .arguments = {"view", map.string()}});
        const auto found = x11->find_window("tarvelune-map: flat.tmx", PATIENCE, viewer->pid());
        ASSERT_TRUE(found) << "no viewer window (the viewer is " << (viewer->running() ? "running" : "gone") << ")";
        window = *found;
        x11->focus(window, {map_tool::VIEW_WIDTH - 5, 5});
        const Geometry where = x11->geometry(window);
        origin = {where.x, where.y};
        pointer = std::make_unique<Pointer>();
        const View view;
        ASSERT_TRUE(wait_for_pixel(view.inside(2, 1), colour_of_tile(1 * MAP_W + 2)));
    }

    void move_to(Point in_window) { pointer->move_to({origin.x + in_window.x, origin.y + in_window.y}); }

    // The band at the bottom of the window, as the viewer draws `line` there.
    Image band_of(const std::string& line) {
        gfx::Surface surface = gfx::Surface::create(map_tool::VIEW_WIDTH, map_tool::VIEW_HEIGHT);
        map_tool::draw_status_line(surface, font, line);
        Image band(map_tool::VIEW_WIDTH, map_tool::STATUS_HEIGHT);
        for (int y = 0; y < map_tool::STATUS_HEIGHT; ++y)
            for (int x = 0; x < map_tool::VIEW_WIDTH; ++x) {
                const gfx::Color c = surface.pixel(x, map_tool::VIEW_HEIGHT - map_tool::STATUS_HEIGHT + y);
                band.set(x, y, {c.r, c.g, c.b});
            }
        return band;
    }

    Image band_shown() {
        return x11->capture(window, 0, map_tool::VIEW_HEIGHT - map_tool::STATUS_HEIGHT, map_tool::VIEW_WIDTH,
                            map_tool::STATUS_HEIGHT);
    }

    // Waits until the status line reads `line`.
    testing::AssertionResult wait_for_line(const std::string& line) {
        const Image expected = band_of(line);
        if (wait_until([&] { return band_shown() == expected; })) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the status line never read \"" << line << "\"";
    }

    // The cell the status line names at this zoom, of the map's cells, or "none" when it names none.
    std::string cell_named(double zoom) {
        const Image shown = band_shown();
        for (int x = 0; x < MAP_W; ++x)
            for (int y = 0; y < MAP_H; ++y)
                if (shown == band_of(map_tool::status_line(engine::GridPos{x, y}, zoom)))
                    return std::to_string(x) + ", " + std::to_string(y);
        return shown == band_of(map_tool::status_line(std::nullopt, zoom)) ? "none" : "unreadable";
    }

    testing::AssertionResult wait_for_pixel(Point where, Rgb colour) {
        Rgb seen;
        if (wait_until([&] { return (seen = x11->pixel(window, where.x, where.y)) == colour; }))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << where << " never turned " << colour << "; it is " << seen;
    }

    bool wait_until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    void expect_quit_cleanly() {
        const auto ending = viewer->wait_for_exit(PATIENCE);
        ASSERT_TRUE(ending) << "the viewer was still running, and was killed";
        EXPECT_EQ(*ending, Ending::exited(0));
        EXPECT_EQ(viewer->out(), "");
        EXPECT_EQ(viewer->err(), "");
        EXPECT_TRUE(entries(dir.work()).empty()) << "the viewer left files in its folder";
    }

    const gfx::Font font = gfx::Font::find("DejaVu Sans");
    MapDir maps;
    GameDir dir;
    std::filesystem::path map;
    std::unique_ptr<X11Client> x11;
    std::unique_ptr<GameProcess> viewer;
    std::unique_ptr<Pointer> pointer;
    WindowId window = 0;
    Point origin;
};

// The line names the cell under the pointer, and "no cell" beside the map; Escape quits.
TEST_F(MapViewer, TheLineNamesTheCellUnderThePointer) {
    ASSERT_NO_FATAL_FAILURE(start());
    const View view;
    for (const engine::GridPos cell : {engine::GridPos{3, 2}, engine::GridPos{0, 0}, engine::GridPos{5, 3},
                                       engine::GridPos{4, 1}}) {
        move_to(view.inside(cell.x, cell.y));
        EXPECT_TRUE(wait_for_line(map_tool::status_line(cell, 1.0)));
    }
    move_to({5, 5});
    EXPECT_TRUE(wait_for_line(map_tool::status_line(std::nullopt, 1.0)));
    type_keys({"Escape"});
    expect_quit_cleanly();
}

// The wheel zooms about the pointer: the cell under it stays under it, at each zoom of the
// ladder, and the line says the zoom.
TEST_F(MapViewer, TheWheelZoomsAboutThePointer) {
    ASSERT_NO_FATAL_FAILURE(start());
    const View view;
    const Point spot = view.inside(1, 2);
    move_to(spot);
    ASSERT_TRUE(wait_for_line(map_tool::status_line(engine::GridPos{1, 2}, 1.0)));
    for (const auto& [button, zoom] : std::vector<std::pair<int, double>>{
             {x_button::WHEEL_UP, 1.5}, {x_button::WHEEL_UP, 2.0}, {x_button::WHEEL_DOWN, 1.5},
             {x_button::WHEEL_DOWN, 1.0}, {x_button::WHEEL_DOWN, 0.75}}) {
        pointer->click(button);
        EXPECT_TRUE(wait_for_line(map_tool::status_line(engine::GridPos{1, 2}, zoom))) << "at zoom " << zoom;
        EXPECT_EQ(x11->pixel(window, spot.x, spot.y), colour_of_tile(2 * MAP_W + 1)) << "at zoom " << zoom;
    }
    x11->send_close_request(window);
    expect_quit_cleanly();
}

// R turns the view a quarter about the cell in its middle, which stays there; the cell one tile
// right of it on the screen is then the one the turned projection puts there.
TEST_F(MapViewer, RTurnsTheViewAboutItsMiddle) {
    ASSERT_NO_FATAL_FAILURE(start());
    for (int rotation = 1; rotation <= 4; ++rotation) {
        SCOPED_TRACE("turned " + std::to_string(rotation) + " times");
        type_keys({"r"});
        const View view(rotation % 4);
        const engine::GridPos right = view.iso.grid_step(engine::ScreenDirection::right);
        const engine::GridPos next{3 + right.x, 2 + right.y};
        EXPECT_TRUE(wait_for_pixel(view.inside(3, 2), colour_of_tile(2 * MAP_W + 3)));
        EXPECT_TRUE(wait_for_pixel(view.inside(next.x, next.y), colour_of_tile(next.y * MAP_W + next.x)));
        move_to(view.inside(next.x, next.y));
        EXPECT_TRUE(wait_for_line(map_tool::status_line(next, 1.0)));
    }
    type_keys({"Escape"});
    expect_quit_cleanly();
}

// A held arrow scrolls: with the pointer still, the map slides left under it, and the line comes
// to name a cell further right on the screen, along the pointer's row, which crosses (3, 1),
// (4, 1), (4, 0) and (5, 0), then none past the map's corner, however far the view went.
TEST_F(MapViewer, TheArrowsScroll) {
    ASSERT_NO_FATAL_FAILURE(start());
    const View view;
    const Point spot = view.inside(3, 2);
    move_to(spot);
    ASSERT_TRUE(wait_for_line(map_tool::status_line(engine::GridPos{3, 2}, 1.0)));
    {
        HeldKey right("Right");
        EXPECT_TRUE(wait_until([&] { return cell_named(1.0) != "3, 2"; }));
    }
    std::string named = cell_named(1.0);
    // Once the key is up the view stands still, and the line with it.
    ASSERT_TRUE(wait_until([&] {
        const std::string now = cell_named(1.0);
        return std::exchange(named, now) == now;
    }));
    EXPECT_TRUE(named == "3, 1" || named == "4, 1" || named == "4, 0" || named == "5, 0" || named == "none")
        << "the line names " << named;
    // The line and the map are drawn in one frame, but the line may be read while that frame
    // is still reaching the window.
    EXPECT_TRUE(wait_until([&] { return x11->pixel(window, spot.x, spot.y) != colour_of_tile(2 * MAP_W + 3); }))
        << "the map under the pointer never moved";
    type_keys({"Escape"});
    expect_quit_cleanly();
}

// Nobody touches it, and the animated cell changes by itself.
TEST_F(MapViewer, AnimationsRunByTheClock) {
    ASSERT_NO_FATAL_FAILURE(start());
    const View view;
    EXPECT_TRUE(wait_for_pixel(view.inside(0, 0), colour_of_tile(23)));
    EXPECT_TRUE(wait_for_pixel(view.inside(0, 0), colour_of_tile(0)));
    type_keys({"Escape"});
    expect_quit_cleanly();
}

// An infinite map's cells may lie anywhere: here a chunk of 16 x 16 at (-16, -16). The view opens
// on its middle, which the line names under the pointer, in every turn of the view.
TEST_F(MapViewer, AnInfiniteMapsCellsAreNamedWhereverTheyLie) {
    std::string cells;
    for (int i = 0; i < 256; ++i) {
        if (i > 0) cells += ',';
        cells += std::to_string(1 + i % 24);
    }
    std::string infinite = MAP;
    const auto replace = [&](const std::string& from, const std::string& to) {
        infinite.replace(infinite.find(from), from.size(), to);
    };
    replace("infinite=\"0\"", "infinite=\"1\"");
    const std::size_t data = infinite.find("<data encoding=\"csv\">");
    infinite.replace(data, infinite.find("</data>") + 7 - data,
                     "<data encoding=\"csv\"><chunk x=\"-16\" y=\"-16\" width=\"16\" height=\"16\">" + cells +
                         "</chunk></data>");
    maps.write("flat.tmx", infinite);
    viewer = std::make_unique<GameProcess>(
        dir, GameOptions{.program = TARVELUNE_MAP_TOOL, .arguments = {"view", map.string()}});
    const auto found = x11->find_window("tarvelune-map: flat.tmx", PATIENCE, viewer->pid());
    ASSERT_TRUE(found) << viewer->err();
    window = *found;
    x11->focus(window, {map_tool::VIEW_WIDTH - 5, 5});
    const Geometry where = x11->geometry(window);
    origin = {where.x, where.y};
    pointer = std::make_unique<Pointer>();
    move_to({map_tool::VIEW_WIDTH / 2, map_tool::VIEW_HEIGHT / 2});
    for (int turn = 0; turn < 4; ++turn) {
        EXPECT_TRUE(wait_for_line(map_tool::status_line(engine::GridPos{-8, -8}, 1.0))) << turn << " turns";
        type_keys({"r"});
    }
    type_keys({"Escape"});
    expect_quit_cleanly();
}

// An ending signal closes the viewer as its close button does.
TEST_F(MapViewer, AnEndingSignalClosesIt) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(kill(viewer->pid(), SIGTERM), 0);
    expect_quit_cleanly();
}

// A map it cannot use is one line and status 1, before any window; so is a display it cannot have.
TEST_F(MapViewer, AMapOrADisplayItCannotUseIsOneLine) {
    maps.write("flat.tmx", std::string(MAP).replace(std::string(MAP).find("isometric"), 9, "staggered"));
    std::string cause;
    try {
        maps::load_tiled(map);
    } catch (const maps::MapError& error) {
        cause = error.what();
    }
    ASSERT_NE(cause, "");
    GameProcess bad(dir, GameOptions{.program = TARVELUNE_MAP_TOOL, .arguments = {"view", map.string()}});
    auto ending = bad.wait_for_exit(PATIENCE);
    ASSERT_TRUE(ending);
    EXPECT_EQ(*ending, Ending::exited(1));
    EXPECT_EQ(bad.err(), "tarvelune-map: " + cause + "\n");
    EXPECT_EQ(bad.out(), "");

    maps.write("flat.tmx", MAP);
    GameProcess blind(dir, GameOptions{.program = TARVELUNE_MAP_TOOL, .arguments = {"view", map.string()},
                                       .no_display = true},
                      "-blind");
    ending = blind.wait_for_exit(PATIENCE);
    ASSERT_TRUE(ending);
    EXPECT_EQ(*ending, Ending::exited(1));
    const std::string err = blind.err();
    EXPECT_EQ(err.rfind("tarvelune-map: ", 0), 0u) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

}  // namespace
}  // namespace e2e
