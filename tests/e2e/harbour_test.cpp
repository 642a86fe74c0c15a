// The example game on a map made in Tiled, Harbour, as a player plays it: the real binary in a
// real window, the keeper walked with keys around what blocks, crates put down with clicks at
// the pixels the projection puts their cells, the wheel's zoom, the water moving by itself, and
// the quay's file read back byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <tarvelune/engine/camera.hpp>
#include <tarvelune/engine/iso_math.hpp>

#include "tests/e2e/keyboard.hpp"
#include "tests/e2e/pointer.hpp"
#include "tests/e2e/x11_client.hpp"
#include "tests/support/game_process.hpp"

#ifndef TARVELUNE_GAME
#error "TARVELUNE_GAME must name the example game's binary"
#endif

namespace e2e {
namespace {

// What the player should see: a 960 x 540 window onto the 20 x 14 town of 64 x 32 tiles,
// centred on the keeper as far as the map's edges let it, in every turn of the view.
constexpr int WIDTH = 960;
constexpr int HEIGHT = 540;
constexpr int MAP_W = 20;
constexpr int MAP_H = 14;
constexpr Rgb COAT{30, 70, 140};  // the keeper's coat, 8 pixels under the top vertex of its tile
constexpr Rgb LAMP_LIGHT{255, 220, 120};  // a lamp's light, 11 pixels under the top of its tile

struct Cell {
    int x = 0;
    int y = 0;

    friend bool operator==(Cell, Cell) = default;
    friend auto operator<=>(Cell, Cell) = default;
    friend void PrintTo(Cell c, std::ostream* out) { *out << '(' << c.x << ", " << c.y << ')'; }
};

constexpr Cell START{10, 8};

// The town as its map has it: water beyond row 9 but for the quay's planks in columns 9 and 10,
// and the houses, trees and lamps of its town layer.
bool open(Cell c) {
    if (c.x < 0 || c.x >= MAP_W || c.y < 0 || c.y >= MAP_H) return false;
    const bool planks = (c.x == 9 || c.x == 10) && c.y <= 12;
    if (c.y >= 10 && !planks) return false;
    static const std::set<Cell> standing{{2, 2}, {3, 2}, {6, 3}, {13, 2}, {14, 4}, {16, 7}, {1, 5}, {8, 1},
                                         {17, 2}, {5, 8}, {12, 8}, {18, 5}, {9, 5}, {11, 7}, {8, 9}};
    return !standing.contains(c);
}

// The view as the game makes it after `rotation` turns: kept over the map, centred on the keeper.
struct View {
    engine::IsoCamera iso{64, 32};
    engine::Camera camera{WIDTH, HEIGHT};

    View(int rotation, Cell keeper) {
        iso.width = MAP_W;
        iso.height = MAP_H;
        iso.grid_size = MAP_W;
        iso.rotation = rotation;
        camera.set_bounds(iso);
        camera.centre_on(iso, keeper.x, keeper.y);
    }

    Point centre_of(Cell c) const {
        const engine::ScreenPos p = camera.apply(iso.tile_centre(c.x, c.y));
        return {int(p.x), int(p.y)};
    }
    Point coat_of(Cell c) const {
        const engine::ScreenPos p = camera.apply(iso.to_screen(c.x, c.y));
        return {int(p.x), int(p.y) + 8};
    }
    // Where W A S D take the keeper from `from`, in this view, as the town lets it walk.
    Cell walk(Cell from, const std::vector<std::string>& keys, const std::set<Cell>& crates) const {
        for (const std::string& key : keys) {
            const engine::ScreenDirection way = key == "w"   ? engine::ScreenDirection::up
                                                : key == "a" ? engine::ScreenDirection::left
                                                : key == "s" ? engine::ScreenDirection::down
                                                             : engine::ScreenDirection::right;
            const engine::GridPos step = iso.grid_step(way);
            const Cell to{from.x + step.x, from.y + step.y};
            if (open(to) && !crates.contains(to)) from = to;
        }
        return from;
    }
};

std::string pair_text(Cell c, const std::string& indent) {
    return "[\n" + indent + "    " + std::to_string(c.x) + ",\n" + indent + "    " + std::to_string(c.y) + "\n" +
           indent + "]";
}

// The file exactly as the game writes it.
std::string quay_text(Cell keeper, const std::vector<Cell>& crates) {
    std::string text = "{\n    \"harbour\": {\n        \"keeper\": " + pair_text(keeper, "        ") +
                       ",\n        \"crates\": ";
    if (crates.empty()) return text + "[]\n    }\n}";
    text += "[\n";
    for (std::size_t i = 0; i < crates.size(); ++i) {
        text += "            " + pair_text(crates[i], "            ");
        text += i + 1 < crates.size() ? ",\n" : "\n";
    }
    return text + "        ]\n    }\n}";
}

class Harbour : public testing::Test {
protected:
    static constexpr std::chrono::milliseconds PATIENCE{10'000};

    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "DISPLAY is not set: run under xvfb-run";
        // A click moments after the window got the focus is swallowed, as SDL has it by default.
        setenv("SDL_MOUSE_FOCUS_CLICKTHROUGH", "1", 1);
        x11 = std::make_unique<X11Client>();
    }

    void TearDown() override {
        if (HasFailure() && game) std::cout << "[the game's stderr]\n" << game->err() << '\n';
    }

    std::filesystem::path quay_file() const { return dir.work() / "harbour.json"; }

    // Starts the game and waits until its window shows the keeper where `view` puts it.
    void start(const View& view, Cell keeper = START) {
        game = std::make_unique<GameProcess>(dir, GameOptions{.program = TARVELUNE_GAME});
        const auto found = x11->find_window("Harbour", PATIENCE, game->pid());
        ASSERT_TRUE(found) << "no window titled \"Harbour\" (the game is " << (game->running() ? "running" : "gone")
                           << ")";
        window = *found;
        x11->focus(window, {WIDTH - 5, HEIGHT - 5});
        const Geometry where = x11->geometry(window);
        origin = {where.x, where.y};
        pointer = std::make_unique<Pointer>();
        ASSERT_TRUE(wait_for_pixel(view.coat_of(keeper), COAT));
    }

    testing::AssertionResult wait_for_pixel(Point where, Rgb colour) {
        Rgb seen;
        if (wait_until([&] { return (seen = x11->pixel(window, where.x, where.y)) == colour; }))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << where << " never turned " << colour << "; it is " << seen;
    }

    void move_to(Point in_window) { pointer->move_to({origin.x + in_window.x, origin.y + in_window.y}); }
    void click(Point in_window, int button = x_button::LEFT) {
        move_to(in_window);
        pointer->click(button);
    }

    bool wait_until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    testing::AssertionResult wait_for_file(const std::string& text) {
        if (wait_until([&] { return read_file_or_empty(quay_file()) == text; })) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the file holds\n" << read_file_or_empty(quay_file());
    }

    // Waits for the game to end, then checks it ended well, silently, and left `text` on disk.
    void expect_ended_with(const std::string& text) {
        const auto ending = game->wait_for_exit(PATIENCE);
        ASSERT_TRUE(ending) << "the game was still running, and was killed";
        EXPECT_EQ(*ending, Ending::exited(0));
        EXPECT_EQ(game->out(), "");
        EXPECT_EQ(game->err(), "");
        EXPECT_EQ(read_file_or_empty(quay_file()), text);
    }

    GameDir dir;
    std::unique_ptr<X11Client> x11;
    std::unique_ptr<GameProcess> game;
    std::unique_ptr<Pointer> pointer;
    WindowId window = 0;
    Point origin;  ///< the window's top-left corner on the screen
};

class TurnedHarbour : public Harbour, public testing::WithParamInterface<int> {};

// Turned by R about the keeper, a click on a free cell puts a crate down and saves at once; a
// click on the water, on a house or with the right button puts nothing down; the keeper walks
// where W A S D point on the screen, around the crate, the lamps and the water and along the
// quay's planks; Escape saves where the keeper stands.
TEST_P(TurnedHarbour, TheKeeperWalksAroundWhatBlocksAndCratesGoDown) {
    const int rotation = GetParam();
    ASSERT_NO_FATAL_FAILURE(start(View(0, START)));
    // The X server hands the game the keys and then the clicks in the order they were sent.
    for (int i = 0; i < rotation; ++i) type_keys({"r"});
    const View view(rotation, START);
    // The lamp of cell (11, 7) stands on its cell in every turn: behind the keeper, or at three
    // quarters on the cell straight in front, its light over the keeper's coat.
    ASSERT_TRUE(wait_for_pixel(view.coat_of(START), rotation == 3 ? LAMP_LIGHT : COAT));

    constexpr Cell CRATE{11, 9};  // on the sand, down the screen from the keeper at rotation 0
    click(view.centre_of({12, 11}));                     // water
    click(view.centre_of({12, 8}));                      // a tree
    click(view.centre_of(CRATE), x_button::RIGHT);       // only the left button puts down
    click(view.centre_of(CRATE));
    ASSERT_TRUE(wait_for_file(quay_text(START, {CRATE})));

    const std::vector<std::string> keys{"s", "s", "a", "a", "a", "w", "d"};
    const Cell end = view.walk(START, keys, {CRATE});
    type_keys(keys);
    type_keys({"Escape"});
    expect_ended_with(quay_text(end, {CRATE}));
    EXPECT_NE(end, START) << "the keys walked nowhere";
}

INSTANTIATE_TEST_SUITE_P(Harbour, TurnedHarbour, testing::Values(0, 1, 2, 3),
                         [](const auto& info) { return "Rotation" + std::to_string(info.param); });

// The wheel zooms about the pointer: the cell under it stays there, and its tile grows, so a
// click 40 pixels right of its centre (past a tile's half width at zoom 1) still lands on it.
TEST_F(Harbour, TheWheelZoomsAboutThePointer) {
    const View view(0, START);
    ASSERT_NO_FATAL_FAILURE(start(view));
    constexpr Cell CELL{12, 7};
    const Point centre = view.centre_of(CELL);
    move_to(centre);
    pointer->click(x_button::WHEEL_UP);
    ASSERT_TRUE(wait_until([&] { return x11->pixel(window, view.coat_of(START).x, view.coat_of(START).y) != COAT; }))
        << "the keeper did not move on the screen: no zoom";
    click({centre.x + 40, centre.y});
    ASSERT_TRUE(wait_for_file(quay_text(START, {CELL})));
    type_keys({"Escape"});
    expect_ended_with(quay_text(START, {CELL}));
}

// The quay is read back as it was left: the keeper stands where the file says, a click on a crate
// takes it up, and the close button saves as Escape does.
TEST_F(Harbour, ASavedQuayIsPlayedOnAndTheCloseButtonSaves) {
    constexpr Cell KEEPER{9, 11};
    write_file(quay_file(), quay_text(KEEPER, {{12, 7}, {4, 4}}));
    const View view(0, KEEPER);
    ASSERT_NO_FATAL_FAILURE(start(view, KEEPER));
    click(view.centre_of({12, 7}));
    ASSERT_TRUE(wait_for_file(quay_text(KEEPER, {{4, 4}})));
    x11->send_close_request(window);
    expect_ended_with(quay_text(KEEPER, {{4, 4}}));
}

// Nobody touches the game, and the water moves: its animation runs by the clock.
TEST_F(Harbour, TheWaterRipplesByItself) {
    const View view(0, START);
    ASSERT_NO_FATAL_FAILURE(start(view));
    const Point water = view.centre_of({7, 11});
    const auto patch = [&] { return x11->capture(window, water.x - 24, water.y - 8, 48, 16); };
    const Image first = patch();
    EXPECT_TRUE(wait_until([&] { return !(patch() == first); })) << "the water stood still";
    type_keys({"Escape"});
    expect_ended_with(quay_text(START, {}));
}

// P pauses: a panel over the middle of the view covers the keeper while the water goes on
// rippling beside it; Escape takes the panel off (the keeper shows again, nothing is saved or
// quit), and the next Escape quits as ever.
TEST_F(Harbour, APauseMenuCoversTheViewWhileTheWaterGoesOn) {
    const View view(0, START);
    ASSERT_NO_FATAL_FAILURE(start(view));
    const Point coat = view.coat_of(START);
    type_keys({"p"});
    ASSERT_TRUE(wait_until([&] { return x11->pixel(window, coat.x, coat.y) != COAT; })) << "no panel over the keeper";
    const Point water = view.centre_of({7, 11});
    const auto patch = [&] { return x11->capture(window, water.x - 24, water.y - 8, 48, 16); };
    const Image first = patch();
    EXPECT_TRUE(wait_until([&] { return !(patch() == first); })) << "the water stood still under the menu";
    type_keys({"Escape"});
    ASSERT_TRUE(wait_for_pixel(coat, COAT)) << "the panel stayed";
    EXPECT_TRUE(game->running()) << "Escape over the menu quit the game";
    type_keys({"Escape"});
    expect_ended_with(quay_text(START, {}));
}

// A file that puts a crate in the water is not one the game wrote: it says so on one line and
// leaves the file as it was.
TEST_F(Harbour, AFileWithACrateInTheWaterIsRefused) {
    const std::string text = quay_text(START, {{4, 4}, {3, 12}});
    write_file(quay_file(), text);
    game = std::make_unique<GameProcess>(dir, GameOptions{.program = TARVELUNE_GAME});
    const auto ending = game->wait_for_exit(PATIENCE);
    ASSERT_TRUE(ending);
    EXPECT_EQ(*ending, Ending::exited(1));
    EXPECT_EQ(game->err(), "harbour: harbour.json: crate 1 [3, 12] cannot stand there\n");
    EXPECT_EQ(read_file(quay_file()), text);
}

}  // namespace
}  // namespace e2e
