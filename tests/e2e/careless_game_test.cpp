// A careless game on the engine (tests/e2e/careless_game.cpp), played as a player plays it: a
// screen stack it empties, a screen that heeds no close request, a last save after its first
// screen has gone, a first screen that is not there, a thrown value that is not an exception,
// settings that make no sense. Each ends in one line of the game's own, or none, and a status.
#include <gtest/gtest.h>

#include <signal.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/game_test.hpp"
#include "tests/e2e/keyboard.hpp"
#include "tests/support/x_server.hpp"

namespace e2e {
namespace {

GameOptions careless(const std::string& fault, std::vector<std::string> more = {}) {
    more.push_back("CARELESS=" + fault);
    GameOptions options;
    options.environment = std::move(more);
    return options;
}

class CarelessGame : public GameTest {
protected:
    std::string last_save() { return read_file_or_empty(dir.work() / "last_save.txt"); }

    /// Waits for the window and for the only screen's first frame, drawn once the frame loop
    /// runs: from then on an ending signal is the game's to handle.
    testing::AssertionResult wait_for_the_only_screen() {
        if (auto found = wait_for_window(); !found) return found;
        return wait_for_colour({10, 10}, {0, 0, 60});
    }
};

// Its only screen takes itself off: the game is over, as if it had quit with 0. Nothing is
// handed to its last save, since no screen is left to hand it.
TEST_F(CarelessGame, AGameWhoseOnlyScreenPopsItselfEndsWithStatusZero) {
    start(careless("pop_on_key"));
    ASSERT_TRUE(wait_for_the_only_screen());
    type_keys({"space"});
    EXPECT_EQ(finish(), Ending::exited(0));
    EXPECT_EQ(game->err(), "");
    EXPECT_EQ(last_save(), "");
}

// Popped as it is pushed: the frame loop starts on an empty stack and ends at once.
TEST_F(CarelessGame, AFirstScreenThatPopsItselfOnEnterEndsTheGameAtOnce) {
    start(careless("pop_on_enter"));
    EXPECT_EQ(finish(), Ending::exited(0));
    EXPECT_EQ(game->err(), "");
}

struct DeafCase {
    const char* name;
    int signal;
    bool save_fails;
    Ending ending;

    friend void PrintTo(const DeafCase& c, std::ostream* out) { *out << c.name; }
};

class DeafScreen : public CarelessGame, public testing::WithParamInterface<DeafCase> {};

// A screen may ignore the close button and Escape, but a signal that asks the game to end ends
// it all the same: its close request goes to the screen, and when the screen does not quit on
// it the game ends, after its last save, with 0, or 1 when that save failed.
TEST_P(DeafScreen, AnEndingSignalEndsItAfterItsLastSave) {
    start(careless("deaf", {GetParam().save_fails ? "CARELESS_LAST_SAVE=fails" : "CARELESS_LAST_SAVE=works"}));
    ASSERT_TRUE(wait_for_the_only_screen());
    type_keys({"Escape"});
    x11->send_close_request(window);
    ASSERT_EQ(kill(game->pid(), GetParam().signal), 0);
    EXPECT_EQ(finish(), GetParam().ending);
    EXPECT_EQ(last_save(), "only\n");
    EXPECT_EQ(game->err(), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, DeafScreen,
                         testing::Values(DeafCase{"Terminate", SIGTERM, false, Ending::exited(0)},
                                         DeafCase{"Interrupt", SIGINT, false, Ending::exited(0)},
                                         DeafCase{"Hangup", SIGHUP, false, Ending::exited(0)},
                                         DeafCase{"TerminateWhoseLastSaveFails", SIGTERM, true, Ending::exited(1)}),
                         [](const auto& info) { return std::string(info.param.name); });

// The engine guide's way: first_screen pushes the board and returns a title over it, which takes
// itself off at a key. The display then goes: the last save is handed the board, alive, and not
// the title that was freed when it popped (a use after free the sanitizer build reports). The game
// gets an X server of its own, so that killing it leaves the other tests' display alone.
TEST_F(CarelessGame, TheLastSaveAfterTheTitlePoppedIsHandedTheBoardBeneath) {
    OwnXServer server;
    x11 = std::make_unique<X11Client>(server.display());
    GameOptions options = careless("title_over_board");
    options.display = server.display();
    start(options);
    ASSERT_TRUE(wait_for_window());
    ASSERT_TRUE(wait_for_colour({10, 10}, {60, 0, 0})) << "the title";
    type_keys({"space"}, server.display());
    ASSERT_TRUE(wait_for_colour({10, 10}, {0, 60, 0})) << "the board, once the title is gone";

    // The test's own connection goes first: it must not be on the server when it dies.
    x11.reset();
    server.kill();
    EXPECT_EQ(finish(), Ending::exited(1));
    EXPECT_EQ(game->err(), "careless: lost the connection to the display\n");
    EXPECT_EQ(last_save(), "board\n");
}

struct Fault {
    const char* name;
    const char* fault;
    bool at_space;  ///< the fault comes when Space is pressed in the window, not at start
    const char* line;
    const char* last_save;

    friend void PrintTo(const Fault& c, std::ostream* out) { *out << c.name; }
};

class GameFault : public CarelessGame, public testing::WithParamInterface<Fault> {};

// A fault of the game's own code ends it as an exception a screen throws does: one line, status
// 1, the last save made when a screen is there to be saved.
TEST_P(GameFault, IsOneLineAndStatusOne) {
    start(careless(GetParam().fault));
    if (GetParam().at_space) {
        ASSERT_TRUE(wait_for_the_only_screen());
        type_keys({"space"});
    }
    EXPECT_EQ(finish(), Ending::exited(1));
    EXPECT_EQ(game->err(), std::string("careless: ") + GetParam().line + "\n");
    EXPECT_EQ(last_save(), GetParam().last_save);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, GameFault,
    testing::Values(Fault{"NullFirstScreen", "null_first", false, "cannot start: the game's first_screen gave no screen", ""},
                    Fault{"IntThrownByTheFirstScreen", "throw_int_first", false,
                          "cannot start: the game threw a value that is not an exception", ""},
                    Fault{"IntThrownByAScreen", "throw_int", true,
                          "cannot go on: the game threw a value that is not an exception; the game was saved", "only\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Nonsense {
    const char* name;
    const char* settings;  ///< width, height, frames a second
    const char* line;

    friend void PrintTo(const Nonsense& c, std::ostream* out) { *out << c.name; }
};

class NonsenseSettings : public CarelessGame, public testing::WithParamInterface<Nonsense> {};

// Settings no window or frame loop can have are refused before anything is opened.
TEST_P(NonsenseSettings, AreRefusedInOneLine) {
    start(careless("none", {std::string("CARELESS_SETTINGS=") + GetParam().settings}));
    EXPECT_EQ(finish(), Ending::exited(1));
    EXPECT_EQ(game->err(), std::string("careless: ") + GetParam().line + "\n");
    EXPECT_EQ(game->out(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Settings, NonsenseSettings,
    testing::Values(
        Nonsense{"NoSize", "0 0 60", "cannot open the window: its size must be at least 1 x 1 pixels, not 0 x 0"},
        Nonsense{"NegativeWidth", "-5 480 60",
                 "cannot open the window: its size must be at least 1 x 1 pixels, not -5 x 480"},
        Nonsense{"NoHeight", "640 0 60", "cannot open the window: its size must be at least 1 x 1 pixels, not 640 x 0"},
        // Refused by SDL, in the same words as every window that cannot be opened.
        Nonsense{"TooLarge", "20000 720 60", "cannot open the window: Window is too large."},
        Nonsense{"NoFrames", "1280 720 0", "cannot run at 0 frames a second: fps must be at least 1"},
        Nonsense{"NegativeFrames", "1280 720 -30", "cannot run at -30 frames a second: fps must be at least 1"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
