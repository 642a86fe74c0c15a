// Opening the display: one that hangs, one that refuses, one that is not there. The game says
// what happened in one line of its own and never keeps its folder locked for good.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/game_test.hpp"
#include "tests/e2e/keyboard.hpp"
#include "tests/support/x_server.hpp"
#include "tests/save_file_examples.hpp"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Whether the process has a socket open: once it has, it is past its own set-up and connecting
// to the display.
bool has_socket(pid_t pid) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        if (fs::read_symlink(entry.path(), error).string().starts_with("socket:")) return true;
    }
    return false;
}

// A server authority file with one MIT-MAGIC-COOKIE-1 entry: a server started with it refuses
// every client that does not show the cookie.
void write_authority(const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    const auto counted = [&](const std::string& text) {
        out.put(char(text.size() >> 8)).put(char(text.size() & 0xff)) << text;
    };
    out.put(char(0x01)).put(char(0x00));  // FamilyLocal
    counted("localhost");
    counted("0");
    counted("MIT-MAGIC-COOKIE-1");
    counted(std::string(16, '\x5a'));
}

class HungDisplay : public GameTest {
protected:
    void start_on_stopped_server() {
        server.emplace();
        server->stop();
        start({.debug = std::nullopt, .display = server->display()});
    }

    std::optional<OwnXServer> server;
};

struct SignalCase {
    const char* name;
    int number;

    friend void PrintTo(const SignalCase& e, std::ostream* out) { *out << e.name; }
};

class SignalWhileTheDisplayHangs : public HungDisplay, public testing::WithParamInterface<SignalCase> {};

// Nothing is loaded yet, so there is nothing to save: the signal ends the game at once, as it
// would end any program.
TEST_P(SignalWhileTheDisplayHangs, EndsTheGameAtOnce) {
    start_on_stopped_server();
    ASSERT_TRUE(wait_until([&] { return has_socket(game->pid()); }, "the game to connect to the display"));
    ASSERT_EQ(kill(game->pid(), GetParam().number), 0);
    EXPECT_EQ(finish(), (Ending{true, GetParam().number}));
    EXPECT_EQ(game->err(), "");
    EXPECT_FALSE(fs::exists(dir.data_dir()));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileTheDisplayHangs,
                         testing::Values(SignalCase{"Hangup", SIGHUP}, SignalCase{"Terminate", SIGTERM},
                                         SignalCase{"Interrupt", SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

// Left alone, the game gives up on the display after its ten seconds, and the folder is free
// again for the next start.
TEST_F(HungDisplay, GivesUpAfterItsTimeAndFreesTheFolder) {
    start_on_stopped_server();
    const auto ending = game->wait_for_exit(3 * PATIENCE);
    ASSERT_TRUE(ending) << "the game still waited for the display";
    EXPECT_EQ(*ending, Ending::exited(1));
    EXPECT_EQ(game->err(),
              "tarvelune: cannot open the window: the display " + server->display() + " did not answer within 10 seconds\n");
    EXPECT_EQ(game->out(), "");

    start();
    ASSERT_TRUE(wait_for_first_frame()) << "the next start was turned away";
    EXPECT_EQ(quit_with_escape(), Ending::exited(0));
    EXPECT_EQ(read_file(dir.save_file()), test_examples::NO_PLANTS);
}

struct Refusal {
    const char* name;
    std::function<GameOptions(std::optional<OwnXServer>& server, const GameDir& dir)> options;
    std::function<std::string(const std::optional<OwnXServer>& server)> line;

    friend void PrintTo(const Refusal& r, std::ostream* out) { *out << r.name; }
};

class DisplayThatCannotBeUsed : public GameTest, public testing::WithParamInterface<Refusal> {};

// The libraries under the game print their own words when a display cannot be used; what
// reaches stderr is the game's one line, which says what happened.
TEST_P(DisplayThatCannotBeUsed, IsSaidInOneLineOfTheGamesOwn) {
    std::optional<OwnXServer> server;
    start(GetParam().options(server, dir));
    EXPECT_EQ(finish(), Ending::exited(1));
    EXPECT_EQ(game->err(), GetParam().line(server));
    EXPECT_EQ(game->out(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Displays, DisplayThatCannotBeUsed,
    testing::Values(
        Refusal{"RefusesAuthorization",
                [](std::optional<OwnXServer>& server, const GameDir& dir) {
                    const fs::path authority = dir.root() / "server-authority";
                    write_authority(authority);
                    server.emplace(std::vector<std::string>{"-auth", authority.string()});
                    return GameOptions{.debug = std::nullopt, .display = server->display(),
                                       .environment = {"XAUTHORITY=" + (dir.root() / "no-cookie").string()}};
                },
                [](const std::optional<OwnXServer>& server) {
                    return "tarvelune: cannot open the window: the display " + server->display() +
                           " refused the connection: Authorization required, but no authorization protocol "
                           "specified\n";
                }},
        Refusal{"NoServer",
                [](std::optional<OwnXServer>& server, const GameDir&) {
                    server.emplace();
                    const std::string display = server->display();
                    server->kill();
                    return GameOptions{.debug = std::nullopt, .display = display};
                },
                [](const std::optional<OwnXServer>& server) {
                    return "tarvelune: cannot open the window: cannot connect to the display " + server->display() +
                           "\n";
                }},
        Refusal{"BogusWaylandWithoutDisplay",
                [](std::optional<OwnXServer>&, const GameDir&) {
                    return GameOptions{.debug = std::nullopt, .no_display = true,
                                       .environment = {"WAYLAND_DISPLAY=bogus", "XDG_RUNTIME_DIR"}};
                },
                [](const std::optional<OwnXServer>&) {
                    return std::string("tarvelune: cannot open the window: DISPLAY is not set, and the Wayland display "
                                       "bogus did not take the connection: error: XDG_RUNTIME_DIR is invalid or not "
                                       "set in the environment.\n");
                }}),
    [](const auto& info) { return std::string(info.param.name); });

struct SurfaceCase {
    const char* name;
    int allocation_limit_mb;  ///< the largest block the allocator hands out
    bool plays;               ///< the first surface fits: the game plays, then its window grows
    const char* line;
    std::optional<std::string> save;

    friend void PrintTo(const SurfaceCase& c, std::ostream* out) { *out << c.name; }
};

class SurfaceOutOfMemory : public GameTest, public testing::WithParamInterface<SurfaceCase> {};

// The window's pixels cannot be had: before the game has loaded anything it just says so; in
// the middle of the game the farm is saved first. Without MIT-SHM the pixels come from the
// allocator, whose limit only the sanitizer build can set for one process.
TEST_P(SurfaceOutOfMemory, IsSaidInOneLineAndTheFarmSavedWhenThereIsOne) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "needs the sanitizer build, whose allocator can be limited";
#endif
    OwnXServer server({"-extension", "MIT-SHM"});
    x11 = std::make_unique<X11Client>(server.display());
    // The test's own connection goes before the server, however the test ends.
    const struct Disconnect {
        std::unique_ptr<X11Client>& client;
        ~Disconnect() { client.reset(); }
    } disconnect{x11};
    const std::string limit = "ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=" +
                              std::to_string(GetParam().allocation_limit_mb);
    start({.debug = std::nullopt, .display = server.display(), .environment = {limit}});
    if (GetParam().plays) {
        ASSERT_TRUE(wait_for_first_frame());
        type_keys({"e"}, server.display());
        ASSERT_TRUE(wait_for_save_file(test_examples::ONE_SUNFLOWER_AT_5_5));
        fs::remove(dir.save_file());
        x11->resize(window, 1280, 1000);
    }
    EXPECT_EQ(finish(), Ending::exited(1));
    // The sanitizer's allocator warns on its own when it refuses: that line is not the game's.
    std::string ours;
    std::istringstream lines(game->err());
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("==")) ours += line + "\n";
    }
    EXPECT_EQ(ours, GetParam().line);
    EXPECT_EQ(game->out(), "");
    if (GetParam().save) {
        EXPECT_EQ(read_file(dir.save_file()), *GetParam().save);
    } else {
        EXPECT_FALSE(fs::exists(dir.data_dir()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, SurfaceOutOfMemory,
    testing::Values(SurfaceCase{"AtStart", 3, false,
                                "tarvelune: cannot open the window: cannot make its surface: Out of memory\n",
                                std::nullopt},
                    SurfaceCase{"AfterTheWindowGrew", 4, true,
                                "tarvelune: cannot draw the window: Out of memory; the game was saved\n",
                                test_examples::ONE_SUNFLOWER_AT_5_5}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
