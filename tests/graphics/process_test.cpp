// The process's ending signals, each case in a child process of its own: they end it at once
// before the game runs, are one close request while it runs, and nothing once the quit began.
#include "tarvelune/graphics/process.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "tarvelune/graphics/platform.hpp"

#include <SDL.h>

namespace {

enum class Phase { starting, running, ending };

struct SignalCase {
    const char* name;
    std::vector<int> ignored;  ///< ignored before prepare_process(), as by the parent
    Phase phase;
    std::vector<int> raised;   ///< in this order
    int killed_by;             ///< the signal that ends the child, or 0
    int close_requests;        ///< taken from the events, when it lives on

    friend void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }
};

// Runs in the child: its exit status is the number of close requests it was given.
[[noreturn]] void run_case(const SignalCase& c) {
    for (const int number : c.ignored) signal(number, SIG_IGN);
    gfx::prepare_process();
    if (c.phase != Phase::starting) {
        // SDL's event queue needs no display.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        gfx::start();
        gfx::close_on_ending_signal();
    }
    if (c.phase == Phase::ending) gfx::ignore_ending_signals();
    // raise() returns once the handler has run on this thread.
    for (const int number : c.raised) raise(number);
    // Once it returns, every request the signals made is in the queue.
    gfx::ignore_ending_signals();
    std::vector<gfx::Event> events;
    gfx::take_events(events);
    int requests = 0;
    for (const gfx::Event& event : events) requests += event.type == gfx::EventType::close_request;
    gfx::shut_down();
    _exit(requests);
}

class EndingSignals : public testing::TestWithParam<SignalCase> {};

TEST_P(EndingSignals, EndAtOnceBeforeTheGameRunsThenCloseOnceThenChangeNothing) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) run_case(GetParam());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (GetParam().killed_by != 0) {
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), GetParam().killed_by);
    } else {
        ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), GetParam().close_requests);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, EndingSignals,
    testing::Values(
        SignalCase{"StartingEndsAtOnce", {}, Phase::starting, {SIGUSR1}, SIGUSR1, 0},
        SignalCase{"StartingRealTimeEndsAtOnce", {}, Phase::starting, {SIGRTMAX}, SIGRTMAX, 0},
        SignalCase{"StartingIgnoredByTheParentStaysIgnored", {SIGHUP}, Phase::starting, {SIGHUP}, 0, 0},
        SignalCase{"FileSizeLimitIsIgnored", {}, Phase::starting, {SIGXFSZ}, 0, 0},
        SignalCase{"RunningFirstIsOneCloseRequest", {}, Phase::running, {SIGTERM}, 0, 1},
        SignalCase{"RunningLaterOnesChangeNothing", {}, Phase::running, {SIGUSR2, SIGINT, SIGHUP, SIGRTMIN}, 0, 1},
        SignalCase{"RunningHangupWhileTerminateIgnored", {SIGTERM}, Phase::running, {SIGTERM, SIGHUP}, 0, 1},
        SignalCase{"EndingChangesNothing", {}, Phase::ending, {SIGTERM, SIGINT, SIGALRM}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs in the child: SDL's queue full to its limit, as a flood of input the game has not taken
// yet leaves it, then SIGTERM. Its exit status is the number of close requests it was given.
[[noreturn]] void close_request_into_a_full_queue() {
    gfx::prepare_process();
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    gfx::start();
    gfx::close_on_ending_signal();
    SDL_Event filler{};
    filler.type = SDL_USEREVENT;
    while (SDL_PushEvent(&filler) == 1) {
    }
    raise(SIGTERM);
    // Time for the thread that hands the signal over to meet the full queue: were it slower,
    // the queue would have room and the case would show nothing, but fail nothing.
    usleep(200'000);
    int requests = 0;
    std::vector<gfx::Event> events;
    for (int tries = 0; tries < 1000 && requests == 0; ++tries) {
        gfx::take_events(events);
        for (const gfx::Event& event : events) requests += event.type == gfx::EventType::close_request;
        usleep(10'000);
    }
    gfx::ignore_ending_signals();
    gfx::shut_down();
    _exit(requests);
}

// A close request that finds the queue full is pushed again once the game has taken what was
// there: a flood of input must not swallow the signal that ends the game.
TEST(EndingSignal, ThatFindsTheQueueFullIsACloseRequestOnceThereIsRoom) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) close_request_into_a_full_queue();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

}  // namespace
