// What the desktop does to the game's process: closed standard streams, a pipe nobody reads,
// signals, and the display going away. The farm is saved through all of it.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/game_test.hpp"
#include "tests/e2e/keyboard.hpp"
#include "tests/support/x_server.hpp"
#include "tests/save_file_examples.hpp"

namespace e2e {
using namespace support;  // the helpers every test area shares
namespace {

namespace fs = std::filesystem;
using test_examples::ONE_SUNFLOWER_AT_5_5;

const std::string OLD_FARM = R"({"score_eco": 100.0, "plantes": []})";

// A save folder the game, run as an ordinary user, can read but not write: every save fails and
// is said on stderr.
void make_read_only_farm(const GameDir& dir) {
    write_file(dir.save_file(), OLD_FARM);
    const auto read_and_enter = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(dir.save_file(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dir.data_dir(), read_and_enter);
}

struct ClosedStream {
    const char* name;
    int descriptor;

    friend void PrintTo(const ClosedStream& c, std::ostream* out) { *out << c.name; }
};

class ClosedStandardStream : public GameTest, public testing::WithParamInterface<ClosedStream> {};

// A launcher may start the game with a standard stream closed. The display connection must not
// take its place: the greeting (DEBUG is set) and the failed save's line would be written into
// it, and the window would break or freeze. The stream is /dev/null instead.
TEST_P(ClosedStandardStream, GameStillPlaysAndQuits) {
    make_read_only_farm(dir);
    start({.debug = "1", .unprivileged = true, .closed_descriptors = {GetParam().descriptor}});
    ASSERT_TRUE(wait_for_first_frame());
    const int descriptor = GetParam().descriptor;
    const fs::path stream = "/proc/" + std::to_string(game->pid()) + "/fd/" + std::to_string(descriptor);
    std::error_code error;
    EXPECT_EQ(fs::read_symlink(stream, error), "/dev/null") << "descriptor " << descriptor << ": " << error.message();
    type_keys({"e", "d"});
    const Point start = farm::anchor(farm::START);
    EXPECT_TRUE(wait_for_colour({start.x, start.y - 15}, farm::PLANT)) << "the plant is not drawn";
    EXPECT_TRUE(wait_for_dot_at(farm::anchor({6, 5}))) << "the game stopped answering after its failure line";
    x11->send_close_request(window);
    EXPECT_EQ(finish(), Ending::exited(1)) << "the quit's save fails, so the status is 1";
    EXPECT_EQ(read_file(dir.save_file()), OLD_FARM);
}

INSTANTIATE_TEST_SUITE_P(Descriptors, ClosedStandardStream,
                         testing::Values(ClosedStream{"Stdin", 0}, ClosedStream{"Stdout", 1},
                                         ClosedStream{"Stderr", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// `tarvelune 2>&1 | head -n1`: the reader takes the first failure line and goes; the next one
// cannot be written, and that must not end the game.
TEST_F(GameTest, FailureLineToAPipeWithNoReaderDoesNotEndTheGame) {
    make_read_only_farm(dir);
    start({.debug = std::nullopt, .unprivileged = true, .stderr_to_pipe = true});
    ASSERT_TRUE(wait_for_first_frame());
    type_keys({"e"});
    const std::string first = game->read_err_line(PATIENCE);
    EXPECT_NE(first.find("data/historique.json"), std::string::npos) << first;
    game->close_err_pipe();

    type_keys({"d", "e"});
    const Point next = farm::anchor({6, 5});
    EXPECT_TRUE(wait_for_colour({next.x, next.y - 15}, farm::PLANT)) << "the second plant is not drawn";
    EXPECT_TRUE(game->running());
    EXPECT_EQ(quit_with_escape(), Ending::exited(1)) << "the quit's save fails, so the status is 1";
    EXPECT_EQ(read_file(dir.save_file()), OLD_FARM);
}

struct Signal {
    std::string name;
    int number;

    friend void PrintTo(const Signal& s, std::ostream* out) { *out << s.name; }
};

// Every signal whose default is to end the process, short of SIGQUIT and those that report a
// fault: each one asks the game to end, and none may lose a planting.
std::vector<Signal> ending_signals() {
    std::vector<Signal> signals = {{"Hangup", SIGHUP},
                                   {"Terminate", SIGTERM},
                                   {"Interrupt", SIGINT},
                                   {"User1", SIGUSR1},
                                   {"User2", SIGUSR2},
                                   {"Alarm", SIGALRM},
                                   {"VirtualAlarm", SIGVTALRM},
                                   {"Profiling", SIGPROF},
                                   {"Io", SIGIO},
                                   {"Power", SIGPWR},
                                   {"CpuLimit", SIGXCPU},
                                   {"StackFault", SIGSTKFLT}};
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number)
        signals.push_back({"RealTime" + std::to_string(number - SIGRTMIN), number});
    return signals;
}

class EndingSignal : public RunningGame, public testing::WithParamInterface<Signal> {};

// A closed terminal (SIGHUP), a session ending (SIGTERM), Ctrl+C (SIGINT) and every other ending
// signal end the game as its close button does. The save file is removed under the game first,
// so only the quit's own save can bring the farm back. The same signal keeps coming until the
// game is gone, as from an impatient user or a session that insists: once the quit has begun
// they change nothing, neither the save nor the status.
TEST_P(EndingSignal, SavesAndExitsWithStatusZero) {
    type_keys({"e"});
    ASSERT_TRUE(wait_for_save_file(ONE_SUNFLOWER_AT_5_5));
    fs::remove(dir.save_file());
    ASSERT_EQ(kill(game->pid(), GetParam().number), 0);
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    while (game->running() && std::chrono::steady_clock::now() < deadline) {
        kill(game->pid(), GetParam().number);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(finish(), Ending::exited(0));
    EXPECT_EQ(read_file(dir.save_file()), ONE_SUNFLOWER_AT_5_5);
    EXPECT_EQ(game->out(), "");
    EXPECT_EQ(game->err(), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, testing::ValuesIn(ending_signals()),
                         [](const auto& info) { return info.param.name; });

struct Inherited {
    std::string name;
    std::vector<int> ignored;  ///< ignored by the parent
    int sent;
    bool ends;  ///< the signal ends the game, having saved

    friend void PrintTo(const Inherited& i, std::ostream* out) { *out << i.name; }
};

class InheritedSignals : public GameTest, public testing::WithParamInterface<Inherited> {};

// A signal the parent ignores (`nohup`) stays ignored; the others still reach the quit on their
// own, whatever the parent did with SIGTERM.
TEST_P(InheritedSignals, IgnoredStayIgnoredOthersStillSave) {
    start({.debug = std::nullopt, .ignored_signals = GetParam().ignored});
    ASSERT_TRUE(wait_for_first_frame());
    type_keys({"e"});
    ASSERT_TRUE(wait_for_save_file(ONE_SUNFLOWER_AT_5_5));
    fs::remove(dir.save_file());
    ASSERT_EQ(kill(game->pid(), GetParam().sent), 0);
    if (GetParam().ends) {
        EXPECT_EQ(finish(), Ending::exited(0));
    } else {
        // An ignored signal is dropped as it is sent: the game plays on, and quits as usual.
        type_keys({"d"});
        EXPECT_TRUE(wait_for_dot_at(farm::anchor({6, 5})));
        EXPECT_TRUE(game->running());
        EXPECT_EQ(quit_with_escape(), Ending::exited(0));
    }
    EXPECT_EQ(read_file(dir.save_file()), ONE_SUNFLOWER_AT_5_5);
    EXPECT_EQ(game->err(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Parents, InheritedSignals,
    testing::Values(Inherited{"NohupHangup", {SIGHUP}, SIGHUP, false},
                    Inherited{"IgnoredTerminate", {SIGTERM}, SIGTERM, false},
                    Inherited{"HangupWhileTerminateIgnored", {SIGTERM}, SIGHUP, true},
                    Inherited{"InterruptWhileTerminateIgnored", {SIGTERM}, SIGINT, true},
                    Inherited{"TerminateWhileHangupIgnored", {SIGHUP}, SIGTERM, true}),
    [](const auto& info) { return info.param.name; });

// SIGXFSZ means a write went past the file-size limit: that write fails with EFBIG and the save
// says so, like any save that fails. Sent from outside, it changes nothing.
TEST_F(GameTest, FileSizeLimitFailsTheSaveWithoutEndingTheGame) {
    write_file(dir.save_file(), OLD_FARM);
    start({.debug = std::nullopt, .stderr_to_pipe = true, .file_size_limit = OLD_FARM.size() + 20});
    ASSERT_TRUE(wait_for_first_frame());
    ASSERT_EQ(kill(game->pid(), SIGXFSZ), 0);
    type_keys({"e"});
    const std::string line = game->read_err_line(PATIENCE);
    EXPECT_TRUE(line.starts_with("tarvelune: data/historique.json: ")) << line;
    EXPECT_NE(line.find("File too large"), std::string::npos) << line;
    type_keys({"d"});
    EXPECT_TRUE(wait_for_dot_at(farm::anchor({6, 5}))) << "the game stopped after the failed save";
    EXPECT_EQ(quit_with_escape(), Ending::exited(1)) << "the quit's save fails too";
    EXPECT_EQ(read_file(dir.save_file()), OLD_FARM);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.data_dir()), fs::directory_iterator()), 1)
        << "a temporary file was left";
}

// The folder the game was started in is deleted and made again under it (a checkout switched,
// say): the game's saves cannot reach the new one, and each failure says why.
TEST_F(GameTest, DeletedWorkingFolderIsSaidAsSuchAtEverySave) {
    start();
    ASSERT_TRUE(wait_for_first_frame());
    fs::remove_all(dir.work());
    fs::create_directory(dir.work());
    fs::create_directory(dir.data_dir());
    type_keys({"e"});
    ASSERT_TRUE(wait_for_stderr_lines(1));
    EXPECT_TRUE(game->running());
    EXPECT_EQ(quit_with_escape(), Ending::exited(1));
    const std::string line =
        "tarvelune: data/historique.json: cannot create directory data: the folder the game was started in was "
        "deleted (a folder made since at its place is another one)\n";
    EXPECT_EQ(game->err(), line + line);
    EXPECT_FALSE(fs::exists(dir.save_file()));
}

// The X server dies under the game: one line of the game's own, the farm saved, status 1. The
// game gets a server of its own, so that killing it leaves the other tests' display alone.
TEST_F(GameTest, LostDisplayIsSaidInOneLineAndTheFarmIsSaved) {
    OwnXServer server;
    x11 = std::make_unique<X11Client>(server.display());
    start({.debug = std::nullopt, .unprivileged = false, .display = server.display()});
    ASSERT_TRUE(wait_for_first_frame());
    type_keys({"e"}, server.display());
    ASSERT_TRUE(wait_for_save_file(ONE_SUNFLOWER_AT_5_5));
    fs::remove(dir.save_file());

    // The test's own connection goes first: it must not be on the server when it dies.
    x11.reset();
    server.kill();
    EXPECT_EQ(finish(), Ending::exited(1));
    EXPECT_EQ(game->err(), "tarvelune: lost the connection to the display\n");
    EXPECT_EQ(game->out(), "");
    EXPECT_EQ(read_file(dir.save_file()), ONE_SUNFLOWER_AT_5_5);
}

// How many plants a save written by the game holds.
std::size_t plants_in(const std::string& save) {
    std::size_t count = 0;
    for (std::size_t at = save.find("\"nom\""); at != std::string::npos; at = save.find("\"nom\"", at + 1)) ++count;
    return count;
}

struct Destruction {
    const char* name;
    int plants_at_start;          ///< the farm read at start, that many sunflowers at (0, 0)
    bool while_the_save_is_fresh;  ///< destroyed right after the E, its save perhaps not written yet

    friend void PrintTo(const Destruction& d, std::ostream* out) { *out << d.name; }
};

class DestroyedWindow : public GameTest, public testing::WithParamInterface<Destruction> {};

// Another program destroys the game's window (`xdotool windowclose`): the game says so in a line
// of its own, saves the farm with its last planting, and ends with status 1, as when the display
// goes away. SDL's next request on the window is refused, which Xlib answers with exit() by
// itself.
TEST_P(DestroyedWindow, IsSaidInOneLineAndTheLastPlantingIsSaved) {
    const Destruction& d = GetParam();
    const std::vector<farm::Cell> loaded(std::size_t(d.plants_at_start), farm::Cell{0, 0});
    std::vector<farm::Cell> planted = loaded;
    planted.push_back(farm::START);
    if (d.plants_at_start > 0) write_file(dir.save_file(), farm::save_text("100.0", loaded));
    start();
    ASSERT_TRUE(wait_for_first_frame());
    type_keys({"e"});
    if (!d.while_the_save_is_fresh) {
        ASSERT_TRUE(wait_for_save_file(farm::save_text("100.0", planted)));
        fs::remove(dir.save_file());
    }
    x11->destroy(window);
    EXPECT_EQ(finish(), Ending::exited(1));
    EXPECT_EQ(game->err(), "tarvelune: another program destroyed the window\n");
    EXPECT_EQ(game->out(), "");
    // Compared whole, but not shown whole: a diff of two big farms would take all memory.
    const std::string saved = read_file(dir.save_file());
    EXPECT_TRUE(saved == farm::save_text("100.0", planted))
        << "the save holds " << plants_in(saved) << " sunflowers, not " << planted.size();
}

INSTANTIATE_TEST_SUITE_P(
    Farms, DestroyedWindow,
    testing::Values(Destruction{"AfterThePlantingWasSaved", 0, false},
                    // A save of this size takes a while: the window goes while it is on its way.
                    Destruction{"RightAfterAPlantingOnABigFarm", 200'000, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
