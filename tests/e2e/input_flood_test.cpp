// Input that comes faster than a player could give it: a flood of clicks while keys are pressed,
// and key presses that reach the X server in the same millisecond. Each press must still plant
// at once, the game's memory must stay what it was, and an ending must still end it.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/click_flood.hpp"
#include "tests/e2e/game_test.hpp"
#include "tests/e2e/keyboard.hpp"
#include "tests/e2e/pointer.hpp"

namespace e2e {
namespace {

// So many clicks from the flood before the checks, so that a game that cannot keep up has
// fallen well behind.
constexpr long FLOOD_CLICKS = 40'000;
// What the game's peak memory may grow by under the flood: a few batches of events, not a queue
// that follows the flood's length (it grew by some 30 MiB over this flood).
constexpr long GROWTH_ALLOWED_KIB = 8 * 1024;

// The process's peak resident memory (VmHWM), in KiB; nothing once it has gone.
std::optional<long> peak_memory_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    }
    return std::nullopt;
}

std::vector<farm::Cell> sunflowers_at_start(int count) { return std::vector<farm::Cell>(count, farm::START); }

class ClickFlooded : public GameTest {
protected:
    // Starts a flood of left clicks on the farm (clicks do nothing there) and waits until it has
    // sent FLOOD_CLICKS.
    testing::AssertionResult flood() {
        flooding.emplace(x_button::LEFT);
        return wait_until([&] { return flooding->clicks() >= FLOOD_CLICKS; }, "the flood's clicks")
               << " (" << flooding->clicks() << " sent)";
    }

    // E, then the save holding one more sunflower.
    testing::AssertionResult plant(int planted_before) {
        type_keys({"e"});
        return wait_for_save_file(farm::save_text("100.0", sunflowers_at_start(planted_before + 1)));
    }

    // Starts the game with the sanitizer build's allocator keeping nothing it frees for later
    // (its quarantine), which would count as growth: what is counted is what the game keeps.
    // The release build ignores the setting.
    void SetUp() override {
        GameTest::SetUp();
        if (IsSkipped()) return;
        const char* asan = std::getenv("ASAN_OPTIONS");
        start({.environment = {std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
                               "quarantine_size_mb=0"}});
        ASSERT_TRUE(wait_for_first_frame());
    }

    void TearDown() override {
        flooding.reset();
        if (game && game->running()) quit_with_escape();
        GameTest::TearDown();
    }

    std::optional<ClickFlood> flooding;
};

// The flood leaves the game's memory as it found it, and each E pressed while it goes on plants
// and is saved at once, as without it.
TEST_F(ClickFlooded, LeavesMemoryAsItWasAndKeysAreHandledAtOnce) {
    const std::optional<long> before = peak_memory_kib(game->pid());
    ASSERT_TRUE(before);
    ASSERT_TRUE(flood());
    ASSERT_TRUE(wait_until([&] { return flooding->clicks() >= 2 * FLOOD_CLICKS; }, "more of the flood's clicks"));
    const std::optional<long> after = peak_memory_kib(game->pid());
    ASSERT_TRUE(after);
    EXPECT_LE(*after - *before, GROWTH_ALLOWED_KIB) << "peak memory went from " << *before << " KiB to " << *after
                                                    << " KiB over " << flooding->clicks() << " clicks";
    for (int planted = 0; planted < 3; ++planted) ASSERT_TRUE(plant(planted)) << "E number " << planted + 1;
}

// How the player ends the game.
enum class Quit { escape, close_button, terminate };

struct QuitCase {
    const char* name;
    Quit how;

    friend void PrintTo(const QuitCase& q, std::ostream* out) { *out << q.name; }
};

class EndedInAFlood : public ClickFlooded, public testing::WithParamInterface<QuitCase> {};

// Escape, the close button and an ending signal, each sent while the clicks pour in, end the
// game with its planting saved: none of them waits behind the clicks, or is lost among them.
TEST_P(EndedInAFlood, SavesAndEnds) {
    ASSERT_TRUE(flood());
    EXPECT_TRUE(plant(0));
    switch (GetParam().how) {
    case Quit::escape: type_keys({"Escape"}); break;
    case Quit::close_button: x11->send_close_request(window); break;
    case Quit::terminate: ASSERT_EQ(kill(game->pid(), SIGTERM), 0); break;
    }
    EXPECT_EQ(finish(), Ending::exited(0));
    EXPECT_EQ(read_file(dir.save_file()), farm::save_text("100.0", sunflowers_at_start(1)));
    EXPECT_EQ(game->err(), "");
}

INSTANTIATE_TEST_SUITE_P(Input, EndedInAFlood,
                         testing::Values(QuitCase{"Escape", Quit::escape}, QuitCase{"CloseButton", Quit::close_button},
                                         QuitCase{"Terminate", Quit::terminate}),
                         [](const auto& info) { return std::string(info.param.name); });

using SameMillisecond = RunningGame;

// Presses of one key that reach the server together, each after the key's release, are each a
// press: SDL takes such a release and press for a held key's auto-repeat. Three bursts of five,
// and a burst typed by xdotool with no delay, plant one sunflower each.
TEST_F(SameMillisecond, EachPressOfABurstPlants) {
    for (int burst = 1; burst <= 3; ++burst) {
        tap_in_one_burst("e", 5);
        ASSERT_TRUE(wait_for_save_file(farm::save_text("100.0", sunflowers_at_start(5 * burst)))) << "burst " << burst;
    }
    type_keys_without_delay({"e", "e", "e", "e", "e", "e", "e", "e", "e", "e"});
    EXPECT_TRUE(wait_for_save_file(farm::save_text("100.0", sunflowers_at_start(25))));
    EXPECT_EQ(quit_with_escape(), Ending::exited(0));
}

}  // namespace
}  // namespace e2e
