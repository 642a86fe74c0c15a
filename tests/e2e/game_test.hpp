/** @file The fixture of every player-level test: one game in its own directory, its window, its ending. */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tests/e2e/farm_view.hpp"
#include "tests/support/files.hpp"
#include "tests/support/game_process.hpp"
#include "tests/support/pixels.hpp"
#include "tests/e2e/x11_client.hpp"

namespace e2e {
using namespace support;  // the helpers every test area shares

class GameTest : public testing::Test {
protected:
    /// How long any wait lasts before the test gives up: generous, for the sanitizer build.
    static constexpr std::chrono::milliseconds PATIENCE{10'000};
    /// Where the pointer rests: on the window, away from everything the tests look at.
    static constexpr Point POINTER_REST{1275, 715};

    void SetUp() override;
    void TearDown() override;

    /// `options` with the game this executable drives as their program, when they name none.
    static GameOptions with_program(GameOptions options);

    /// Starts the game in the scratch directory (write its save file first, if any).
    void start(const GameOptions& options = {});

    /// Waits for the game's window, then gives it the keyboard.
    testing::AssertionResult wait_for_window();

    /// wait_for_window, then waits until the first frame shows the dot on its start cell.
    testing::AssertionResult wait_for_first_frame();

    /// Polls `done` until it holds or PATIENCE runs out; `what` says what was awaited.
    testing::AssertionResult wait_until(const std::function<bool()>& done, const std::string& what);

    testing::AssertionResult wait_for_colour(Point where, Rgb colour);

    /// Waits until the dot is centred on `anchor` (to within a pixel, whatever the rounding of
    /// its edge).
    testing::AssertionResult wait_for_dot_at(Point anchor);

    /// Waits until the save file holds exactly `content`.
    testing::AssertionResult wait_for_save_file(const std::string& content);

    /// Waits until the game has written `lines` whole lines on stderr.
    testing::AssertionResult wait_for_stderr_lines(int lines);

    /// How the game ended; a game still running after PATIENCE is killed and counts as a failure.
    Ending finish();

    /// Escape, then finish().
    Ending quit_with_escape();

    Image screen();
    std::optional<Box> find(Rgb colour);

    GameDir dir;
    std::unique_ptr<X11Client> x11;
    std::unique_ptr<GameProcess> game;
    WindowId window = 0;
};

/// A GameTest whose game, started on an empty farm, has already drawn its first frame.
class RunningGame : public GameTest {
protected:
    void SetUp() override;
};

/// How many lines `text` holds, counting only finished ones.
int line_count(const std::string& text);

}  // namespace e2e
