/*
 * Runs one game process per test and watches it from outside, through its window's pixels, its
 * save file and its stderr. The waits for a colour, the dot, the save file and stderr lines all go
 * through wait_until, and each keeps the last value it saw for the failure message. Order matters:
 * SetUp makes the X11 client, start makes the process, and wait_for_window stores the window id
 * that the pixel checks and captures read.
 */
#include "tests/e2e/game_test.hpp"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <thread>

#include "tests/e2e/keyboard.hpp"

#ifndef TARVELUNE_GAME
#error "TARVELUNE_GAME must name the game binary this executable drives"
#endif

namespace e2e {

void GameTest::SetUp() {
    const char* display = std::getenv("DISPLAY");
    // An empty DISPLAY counts as unset.
    if (!display || !*display)
        GTEST_SKIP() << "DISPLAY is not set: these tests drive the game in a real window; run them "
                        "under xvfb-run (scripts/test.sh does)";
    x11 = std::make_unique<X11Client>();
}

void RunningGame::SetUp() {
    GameTest::SetUp();
    // GTEST_SKIP returns only from the base SetUp, so without this check start() would run and the
    // wait would then use a null x11.
    if (IsSkipped()) return;
    start();
    ASSERT_TRUE(wait_for_first_frame());
}

void GameTest::TearDown() {
    // A test can fail before start() has run, so game may still be null here.
    if (HasFailure() && game) {
        std::cout << "[the game's stdout]\n" << game->out() << "\n[the game's stderr]\n" << game->err() << '\n';
    }
}

GameOptions GameTest::with_program(GameOptions options) {
    if (options.program.empty()) options.program = TARVELUNE_GAME;
    return options;
}

void GameTest::start(const GameOptions& options) { game = std::make_unique<GameProcess>(dir, with_program(options)); }

testing::AssertionResult GameTest::wait_for_window() {
    const auto found = x11->find_window("Tarvelune", PATIENCE, game->pid());
    if (!found) {
        return testing::AssertionFailure() << "no window titled \"Tarvelune\" within " << PATIENCE.count()
                                           << " ms (the game is " << (game->running() ? "running" : "gone")
                                           << ")";
    }
    window = *found;
    x11->focus(window, POINTER_REST);
    return testing::AssertionSuccess();
}

testing::AssertionResult GameTest::wait_for_first_frame() {
    if (auto found = wait_for_window(); !found) return found;
    return wait_for_colour(farm::anchor(farm::START), farm::PLAYER);
}

testing::AssertionResult GameTest::wait_until(const std::function<bool()>& done, const std::string& what) {
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    for (;;) {
        // The condition is tested before the deadline, so it runs at least once, and once more
        // after the last sleep.
        if (done()) return testing::AssertionSuccess();
        if (std::chrono::steady_clock::now() >= deadline)
            return testing::AssertionFailure() << "waited " << PATIENCE.count() << " ms for " << what;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

testing::AssertionResult GameTest::wait_for_colour(Point where, Rgb colour) {
    Rgb seen;
    // The assignment inside the comparison keeps the last polled colour for the message below.
    auto result = wait_until([&] { return (seen = x11->pixel(window, where.x, where.y)) == colour; },
                             "a pixel to turn a colour");
    return result << ": " << where << " should be " << colour << ", is " << seen;
}

testing::AssertionResult GameTest::wait_for_dot_at(Point anchor) {
    std::optional<Box> seen;
    auto result = wait_until(
        [&] {
            seen = find(farm::PLAYER);
            if (!seen) return false;
            const Point centre = seen->doubled_centre();
            // Both sides are doubled, so a centre on a half pixel stays an integer. For an anchor
            // x of 100, doubled centres from 198 to 202 pass, which is one pixel either way.
            return std::abs(centre.x - 2 * anchor.x) <= 2 && std::abs(centre.y - 2 * anchor.y) <= 2;
        },
        "the dot to move");
    if (result) return result;
    result << ": wanted centred on " << anchor << ", ";
    if (!seen) return result << "but there is no dot";
    return result << "but it covers " << *seen;
}

testing::AssertionResult GameTest::wait_for_save_file(const std::string& content) {
    std::string seen;
    auto result = wait_until([&] { return (seen = read_file_or_empty(dir.save_file())) == content; }, "the save file");
    return result << ": wanted\n" << content << "\nbut it holds\n" << seen;
}

testing::AssertionResult GameTest::wait_for_stderr_lines(int lines) {
    std::string seen;
    // More lines than asked for also pass, since output may arrive between two polls.
    auto result = wait_until([&] { return line_count(seen = game->err()) >= lines; }, "lines on stderr");
    return result << ": wanted " << lines << ", got\n" << seen;
}

Ending GameTest::finish() {
    const auto ending = game->wait_for_exit(PATIENCE);
    if (!ending) {
        // ADD_FAILURE is not fatal, so the function can still return an Ending; the fatal ASSERT
        // macros need a void function.
        ADD_FAILURE() << "the game was still running after " << PATIENCE.count() << " ms, and was killed";
        return {true, SIGKILL};
    }
    return *ending;
}

Ending GameTest::quit_with_escape() {
    type_keys({"Escape"});
    return finish();
}

Image GameTest::screen() { return x11->capture(window); }

std::optional<Box> GameTest::find(Rgb colour) { return screen().find(colour); }

// Text after the last newline is not counted: "a\nb" gives 1.
int line_count(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

}  // namespace e2e
