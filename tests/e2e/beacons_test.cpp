// The example game, Beacons, as a player plays it: the real binary in a real window, real
// clicks on tiles at the pixels the projection puts them, real keys, the board's file read
// back byte for byte, and what it played heard through SDL's disk audio driver.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/click_flood.hpp"
#include "tests/e2e/keyboard.hpp"
#include "tests/e2e/pointer.hpp"
#include "tests/e2e/window_manager.hpp"
#include "tests/e2e/x11_client.hpp"
#include "tests/support/audio_samples.hpp"
#include "tests/support/game_process.hpp"

#ifndef TARVELUNE_GAME
#error "TARVELUNE_GAME must name the example game's binary"
#endif
#ifndef TARVELUNE_BEACONS_LIGHT
#error "TARVELUNE_BEACONS_LIGHT must name the committed sound of a beacon lit"
#endif

namespace e2e {
namespace {

using support::Frame;

// What the player should see: a 960 x 540 window onto a 32 x 32 board of 64 x 32 tiles,
// centred on the cursor's first cell, (14, 14), in every turn of the view; beacons stand where
// x and y are both 2 more than a multiple of 4.
constexpr int GRID = 32;
constexpr Point VIEW_CENTRE{480, 270};
constexpr Rgb STONE_LIGHT{124, 124, 134};  // cells where x + y is even
// The title, a band across the window's middle, over the board.
constexpr Rgb TITLE_BAND{16, 16, 36};
constexpr Point TITLE_BAND_SPOT{5, 270};

struct Cell {
    int x = 0;
    int y = 0;

    friend void PrintTo(Cell c, std::ostream* out) { *out << '(' << c.x << ", " << c.y << ')'; }
};

constexpr Cell START{14, 14};

Cell rotated(Cell c, int rotation) {
    constexpr int n = GRID - 1;
    switch (rotation) {
        case 1: return {c.y, n - c.x};
        case 2: return {n - c.x, n - c.y};
        case 3: return {n - c.y, c.x};
        default: return c;
    }
}

// The centre of the cell's diamond in the window, `rotation` quarter turns on, with the view
// centred on START's tile.
Point tile_centre(Cell c, int rotation) {
    const Cell r = rotated(c, rotation);
    const Cell s = rotated(START, rotation);
    return {VIEW_CENTRE.x + 32 * ((r.x - r.y) - (s.x - s.y)), VIEW_CENTRE.y + 16 * ((r.x + r.y) - (s.x + s.y))};
}

// The file exactly as the game writes it.
std::string board_text(const std::vector<Cell>& lit) {
    if (lit.empty()) return "{\n    \"beacons\": []\n}";
    std::string text = "{\n    \"beacons\": [\n";
    for (std::size_t i = 0; i < lit.size(); ++i) {
        text += "        [\n            " + std::to_string(lit[i].x) + ",\n            " + std::to_string(lit[i].y) +
                "\n        ]";
        text += i + 1 < lit.size() ? ",\n" : "\n";
    }
    return text + "    ]\n}";
}

class Beacons : public testing::Test {
protected:
    static constexpr std::chrono::milliseconds PATIENCE{10'000};

    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "DISPLAY is not set: run under xvfb-run";
        // A click moments after the window got the focus is swallowed, as SDL has it by default;
        // the tests focus the window just before they click. The game inherits this.
        setenv("SDL_MOUSE_FOCUS_CLICKTHROUGH", "1", 1);
        x11 = std::make_unique<X11Client>();
    }

    void TearDown() override {
        if (HasFailure() && game) std::cout << "[the game's stderr]\n" << game->err() << '\n';
    }

    std::filesystem::path board_file() const { return dir.work() / "beacons.json"; }

    // What the game played, 16-bit stereo at 48,000 frames a second, as it played it.
    std::filesystem::path heard_file() const { return dir.root() / "heard.raw"; }

    // Starts the game and waits until its window shows the title, with the keyboard on it. Its
    // sound goes to a file, never to the machine's speakers.
    void start_to_title() {
        game = std::make_unique<GameProcess>(
            dir, GameOptions{.program = TARVELUNE_GAME,
                             .environment = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + heard_file().string()}});
        const auto found = x11->find_window("Beacons", PATIENCE, game->pid());
        ASSERT_TRUE(found) << "no window titled \"Beacons\" (the game is " << (game->running() ? "running" : "gone")
                           << ")";
        window = *found;
        x11->focus(window, {955, 535});
        const Geometry where = x11->geometry(window);
        origin = {where.x, where.y};
        pointer = std::make_unique<Pointer>();
        ASSERT_TRUE(wait_for_pixel(TITLE_BAND_SPOT, TITLE_BAND));
    }

    // The same, then a click on the first cell's beacon takes the title off, and the board shows.
    void start_playing() {
        ASSERT_NO_FATAL_FAILURE(start_to_title());
        click(tile_centre(START, 0));
        // The left of the first cell's tile: stone, clear of the cursor and of every beacon.
        ASSERT_TRUE(wait_for_pixel({VIEW_CENTRE.x - 28, VIEW_CENTRE.y}, STONE_LIGHT));
    }

    testing::AssertionResult wait_for_pixel(Point where, Rgb colour) {
        Rgb seen;
        if (wait_until([&] { return (seen = x11->pixel(window, where.x, where.y)) == colour; }))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << where << " never turned " << colour << "; it is " << seen;
    }

    void click(Point in_window, int button = x_button::LEFT) {
        pointer->move_to({origin.x + in_window.x, origin.y + in_window.y});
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

    // Waits for the game to end, then checks it ended well, silently, and left `lit` on disk.
    void expect_ended_with(const std::vector<Cell>& lit) {
        const auto ending = game->wait_for_exit(PATIENCE);
        ASSERT_TRUE(ending) << "the game was still running, and was killed";
        EXPECT_EQ(*ending, Ending::exited(0));
        EXPECT_EQ(game->out(), "");
        EXPECT_EQ(game->err(), "");
        EXPECT_EQ(read_file_or_empty(board_file()), board_text(lit));
    }

    GameDir dir;
    std::unique_ptr<X11Client> x11;
    std::unique_ptr<GameProcess> game;
    std::unique_ptr<Pointer> pointer;
    WindowId window = 0;
    Point origin;  ///< the window's top-left corner on the screen
};

struct Turn {
    int rotation;
    Cell four_right;  ///< the cell four tiles right of START on the screen, in this turn

    friend void PrintTo(const Turn& t, std::ostream* out) { *out << t.rotation << " quarter turns"; }
};

class TurnedView : public Beacons, public testing::WithParamInterface<Turn> {};

// The click that takes the title off lights nothing (START stays dark below). Turned by R, a
// click on a beacon's tile lights that beacon, a click on a tile without one or
// off the board changes nothing, and the cursor goes right on the screen when D is pressed; Space
// lights the beacon under it, and Escape quits, having saved.
TEST_P(TurnedView, ClicksAndTheCursorLightTheBeaconsThePlayerSees) {
    const Turn& turn = GetParam();
    ASSERT_NO_FATAL_FAILURE(start_playing());
    for (int i = 0; i < turn.rotation; ++i) type_keys({"r"});
    constexpr Cell clicked{18, 14};
    click(tile_centre(clicked, turn.rotation));
    click(tile_centre({19, 14}, turn.rotation));          // no beacon stands there
    click(tile_centre(clicked, turn.rotation), x_button::RIGHT);  // only the left button lights
    click({2, 2});                                         // the night beyond the board's corner
    type_keys({"d", "d", "d", "d", "space", "Escape"});
    expect_ended_with({clicked, turn.four_right});
}

INSTANTIATE_TEST_SUITE_P(Beacons, TurnedView,
                         testing::Values(Turn{0, {18, 10}}, Turn{1, {18, 18}}, Turn{2, {10, 18}}, Turn{3, {10, 10}}),
                         [](const auto& info) { return "Rotation" + std::to_string(info.param.rotation); });

// The board is read back as it was left: a click on a lit beacon puts it out, Enter lights the
// one under the cursor (the click on it that took the title off did nothing), and the close
// button saves as Escape does.
TEST_F(Beacons, ASavedBoardIsPlayedOnAndTheCloseButtonSaves) {
    write_file(board_file(), board_text({{18, 14}, {10, 10}}));
    ASSERT_NO_FATAL_FAILURE(start_playing());
    click(tile_centre({18, 14}, 0));
    type_keys({"Return"});
    ASSERT_TRUE(wait_until([&] { return read_file_or_empty(board_file()) == board_text({{10, 10}, START}); }))
        << read_file_or_empty(board_file());
    x11->send_close_request(window);
    expect_ended_with({{10, 10}, START});
}

// The sounds in a recording, each a run of frames apart from the next by a tenth of a second of
// silence or more.
std::vector<std::vector<Frame>> sounds_in(const std::vector<Frame>& output) {
    constexpr std::size_t GAP = 4800;
    std::vector<std::vector<Frame>> sounds;
    std::size_t silent = GAP;  // the recording starts as after a long silence
    for (const Frame f : output) {
        if (f == Frame{}) {
            if (!sounds.empty() && ++silent < GAP) sounds.back().push_back(f);
            continue;
        }
        if (silent >= GAP) sounds.emplace_back();
        silent = 0;
        sounds.back().push_back(f);
    }
    for (auto& sound : sounds) sound = support::heard(sound);  // without the silence after it
    return sounds;
}

// Each side of `got` against the chime scaled by that side's share, within a step or two of
// SDL's integer and floating-point rounding.
testing::AssertionResult is_chime(const std::vector<Frame>& got, const std::vector<Frame>& chime, double left,
                                  double right) {
    if (got.size() != chime.size())
        return testing::AssertionFailure() << got.size() << " frames heard, the chime has " << chime.size();
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (std::abs(got[i].left - chime[i].left * left) > 2 || std::abs(got[i].right - chime[i].right * right) > 2)
            return testing::AssertionFailure() << "frame " << i << " is (" << got[i].left << ", " << got[i].right
                                               << "), the chime's (" << chime[i].left << ", " << chime[i].right << ")";
    }
    return testing::AssertionSuccess();
}

// A beacon lit chimes, whole, from where it stands: Space lights the one under the cursor, in the
// view's middle, heard on both sides alike; a click on one to the right of it is heard more on
// the right. A beacon put out is silent.
TEST_F(Beacons, ABeaconLitChimesFromWhereItStands) {
    ASSERT_NO_FATAL_FAILURE(start_playing());
    const auto played_out = [&] {
        // Half a second more of the output than now: a chime lasts 0.4 s.
        const auto from = std::filesystem::file_size(heard_file());
        return wait_until([&] { return std::filesystem::file_size(heard_file()) >= from + 48'000 * 4 / 2; });
    };
    type_keys({"space"});
    ASSERT_TRUE(wait_until([&] { return read_file_or_empty(board_file()) == board_text({START}); }));
    ASSERT_TRUE(played_out());
    click(tile_centre({18, 14}, 0));
    ASSERT_TRUE(wait_until([&] { return read_file_or_empty(board_file()) == board_text({START, {18, 14}}); }));
    ASSERT_TRUE(played_out());
    click(tile_centre({18, 14}, 0));
    ASSERT_TRUE(wait_until([&] { return read_file_or_empty(board_file()) == board_text({START}); }));
    ASSERT_TRUE(played_out());
    type_keys({"Escape"});
    expect_ended_with({START});

    const support::WavFile chime = support::read_wav(TARVELUNE_BEACONS_LIGHT);
    ASSERT_EQ(chime.rate, 48'000);
    const auto sounds = sounds_in(support::read_disk_audio(heard_file()));
    ASSERT_EQ(sounds.size(), 2U);
    EXPECT_TRUE(is_chime(sounds[0], chime.frames, 1, 1)) << "the beacon lit by Space";
    // Four tiles right of the middle of the 960-pixel window: 128 pixels, so panned 128 / 480 of
    // the way to the right, of at most half the way; the left then plays at 221 / 255.
    EXPECT_TRUE(is_chime(sounds[1], chime.frames, 221 / 255.0, 1)) << "the beacon lit by a click";
}

// Escape on the title quits at once, and a board nobody touched is not written.
TEST_F(Beacons, EscapeOnTheTitleQuitsWritingNothing) {
    ASSERT_NO_FATAL_FAILURE(start_to_title());
    type_keys({"Escape"});
    const auto ending = game->wait_for_exit(PATIENCE);
    ASSERT_TRUE(ending);
    EXPECT_EQ(*ending, Ending::exited(0));
    EXPECT_EQ(game->err(), "");
    EXPECT_FALSE(std::filesystem::exists(board_file()));
}

// A file that lights a cell where no beacon stands is not one the game wrote: it says so on one
// line and leaves the file as it was.
TEST_F(Beacons, AFileLightingACellWithoutABeaconIsRefused) {
    const std::string text = board_text({{14, 14}, {15, 14}});
    write_file(board_file(), text);
    game = std::make_unique<GameProcess>(dir, GameOptions{.program = TARVELUNE_GAME});
    const auto ending = game->wait_for_exit(PATIENCE);
    ASSERT_TRUE(ending);
    EXPECT_EQ(*ending, Ending::exited(1));
    EXPECT_EQ(game->err(), "beacons: beacons.json: beacon 1 ([15, 14]) is not a cell with a beacon\n");
    EXPECT_EQ(read_file(board_file()), text);
}

// Under a flood of clicks (right clicks, which light nothing), Space still lights the beacon
// under the cursor and saves at once, and Escape still quits, having saved.
TEST_F(Beacons, KeysAreHandledAtOnceUnderAFloodOfClicks) {
    ASSERT_NO_FATAL_FAILURE(start_playing());
    ClickFlood flood(x_button::RIGHT);
    ASSERT_TRUE(wait_until([&] { return flood.clicks() >= 40'000; })) << flood.clicks() << " clicks sent";
    type_keys({"space"});
    EXPECT_TRUE(wait_until([&] { return read_file_or_empty(board_file()) == board_text({START}); }))
        << read_file_or_empty(board_file());
    type_keys({"Escape"});
    expect_ended_with({START});
}

// The window under a real window manager, made another size: resized, maximised, full screen and
// back. At each size the view is the window's: the first cell's tile at its centre, and the board
// reaching every edge's middle, never the night beyond it.
struct Resize {
    const char* name;
    std::function<void(WindowManager&, WindowId)> act;
    std::function<void(WindowManager&, WindowId)> undo;
    Size size;  ///< the window's size once the manager has done it

    friend void PrintTo(const Resize& r, std::ostream* out) { *out << r.name; }
};

class ResizedWindow : public Beacons, public testing::WithParamInterface<Resize> {
protected:
    static constexpr int AROUND = 80;  ///< half the side of the square watched at the view's centre

    Image around_centre(Size size) {
        return x11->capture(window, size.width / 2 - AROUND, size.height / 2 - AROUND, 2 * AROUND, 2 * AROUND);
    }

    // Waits until the window is `size` and shows the board as it was at the start around the
    // window's centre, out to the window's edges.
    testing::AssertionResult wait_for_board_at(Size size) {
        if (!wait_until([&] { return wm->size(window) == size; }))
            return testing::AssertionFailure() << "the window never became " << size.width << " x " << size.height;
        if (!wait_until([&] { return around_centre(size) == centre; }))
            return testing::AssertionFailure() << "the window's centre does not show the first cell as it was";
        constexpr Rgb NIGHT{10, 10, 25};
        for (const Point edge : {Point{0, size.height / 2}, Point{size.width - 1, size.height / 2},
                                 Point{size.width / 2, 0}, Point{size.width / 2, size.height - 1}}) {
            const Rgb seen = x11->pixel(window, edge.x, edge.y);
            if (seen == NIGHT) return testing::AssertionFailure() << edge << " shows the night, not the board";
        }
        return testing::AssertionSuccess();
    }

    std::unique_ptr<WindowManager> wm;
    Image centre;  ///< the board around the first cell, as the window showed it at its first size
};

TEST_P(ResizedWindow, ShowsTheBoardToTheWindowsEdges) {
    wm = std::make_unique<WindowManager>(dir.root());
    ASSERT_NO_FATAL_FAILURE(start_playing());
    ASSERT_TRUE(wait_until([&] { return wm->size(window) == Size{960, 540}; }));
    centre = around_centre({960, 540});
    GetParam().act(*wm, window);
    EXPECT_TRUE(wait_for_board_at(GetParam().size));
    GetParam().undo(*wm, window);
    EXPECT_TRUE(wait_for_board_at({960, 540}));
    // The window manager may draw the restored size before it moves the window back where it
    // was; the click waits for the window to be there, or it lands beside the window.
    ASSERT_TRUE(wait_until([&] {
        const Geometry where = x11->geometry(window);
        return where.x == origin.x && where.y == origin.y;
    }));
    // Clicks still land on the tiles the player sees.
    x11->focus(window, {5, 5});
    click(tile_centre({18, 14}, 0));
    type_keys({"Escape"});
    expect_ended_with({{18, 14}});
}

INSTANTIATE_TEST_SUITE_P(
    Beacons, ResizedWindow,
    testing::Values(Resize{"Resized", [](WindowManager& wm, WindowId w) { wm.resize(w, 640, 400); },
                           [](WindowManager& wm, WindowId w) { wm.resize(w, 960, 540); }, {640, 400}},
                    Resize{"Maximised", [](WindowManager& wm, WindowId w) { wm.maximise(w, true); },
                           [](WindowManager& wm, WindowId w) { wm.maximise(w, false); }, {1280, 720}},
                    Resize{"FullScreen", [](WindowManager& wm, WindowId w) { wm.fullscreen(w, true); },
                           [](WindowManager& wm, WindowId w) { wm.fullscreen(w, false); }, {1280, 720}},
                    // The game's own toggle (gfx::set_fullscreen), on F11.
                    Resize{"FullScreenByTheGame", [](WindowManager&, WindowId) { type_keys({"F11"}); },
                           [](WindowManager&, WindowId) { type_keys({"F11"}); }, {1280, 720}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
