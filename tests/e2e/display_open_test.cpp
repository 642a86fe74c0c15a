// Opening the display: one that hangs, one that refuses, one that is not there, one of another
// depth, a Wayland compositor with or without what SDL needs, a process short of descriptors.
// The game plays wherever it can, says what happened in one line of its own where it cannot,
// and never keeps its folder locked for good.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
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
#include "tests/support/wayland_server.hpp"
#include "tests/support/x_server.hpp"
#include "tests/save_file_examples.hpp"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using test_examples::NO_PLANTS;
using test_examples::ONE_SUNFLOWER_AT_5_5;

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

// Within what a display of fewer bits keeps of a colour: at 15 bits, its top five bits.
bool near(Rgb seen, Rgb wanted) {
    return std::abs(seen.r - wanted.r) <= 8 && std::abs(seen.g - wanted.g) <= 8 && std::abs(seen.b - wanted.b) <= 8;
}

// The game's own test client goes before its server, however the test ends.
struct Disconnect {
    std::unique_ptr<X11Client>& client;
    ~Disconnect() { client.reset(); }
};

class DisplayDepth : public GameTest, public testing::WithParamInterface<int> {};

// SDL draws a window by itself only in the pixel layouts it knows (15, 16 and 24 bits deep);
// in the others the game has it draw through OpenGL, as at 30 bits. Xvfb offers no OpenGL at 8
// bits, and the game says so.
TEST_P(DisplayDepth, TheGameIsPlayedThereOrSaysWhyNot) {
    const int depth = GetParam();
    OwnXServer server({}, depth);
    x11 = std::make_unique<X11Client>(server.display());
    const Disconnect disconnect{x11};
    // At 30 bits the game draws through OpenGL.
    start({.debug = std::nullopt, .display = server.display(), .leak_check = depth != 30});
    if (depth == 8) {
        EXPECT_EQ(finish(), Ending::exited(1));
        EXPECT_EQ(game->err(), "tarvelune: cannot open the window: the display " + server.display() +
                                   " is 8 bits deep, a pixel layout SDL cannot draw in, and it offers no OpenGL "
                                   "(GLX) for SDL to draw through instead\n");
        EXPECT_FALSE(fs::exists(dir.data_dir()));
        return;
    }
    ASSERT_TRUE(wait_for_window());
    const Point dot = farm::anchor(farm::START);
    Rgb seen;
    ASSERT_TRUE(wait_until([&] { return near(seen = x11->pixel(window, dot.x, dot.y - 5), farm::PLAYER); },
                           "the dot on its start cell"))
        << "the pixel is " << seen;
    type_keys({"e"}, server.display());
    ASSERT_TRUE(wait_for_save_file(ONE_SUNFLOWER_AT_5_5));
    EXPECT_TRUE(wait_until([&] { return near(seen = x11->pixel(window, dot.x, dot.y - 15), farm::PLANT); },
                           "the sunflower's stem"))
        << "the pixel is " << seen;
    type_keys({"Escape"}, server.display());
    EXPECT_EQ(finish(), Ending::exited(0));
    EXPECT_EQ(game->err(), "");
}

INSTANTIATE_TEST_SUITE_P(Depths, DisplayDepth, testing::Values(8, 15, 16, 24, 30),
                         [](const auto& info) { return "Bits" + std::to_string(info.param); });

enum class XDisplay { none, dead, the_tests };

struct WaylandCase {
    const char* name;
    XDisplay x;
    bool asked_by_name;  ///< SDL_VIDEODRIVER=wayland
    /// The line after "tarvelune: cannot open the window: ", or empty when the game plays on X11.
    std::function<std::string(const std::string& x_display, const std::string& wayland)> line;

    friend void PrintTo(const WaylandCase& c, std::ostream* out) { *out << c.name; }
};

class HeadlessWayland : public GameTest, public testing::WithParamInterface<WaylandCase> {};

// A headless compositor has no seat, which SDL's Wayland driver takes for granted: it crashes
// inside SDL_Init there. The game asks the compositor first, plays on X11 when there is an X
// display, and otherwise says in one line what the compositor lacks.
TEST_P(HeadlessWayland, IsLeftForXOrSaidInOneLine) {
    const WaylandCase& c = GetParam();
    OwnWeston weston(OwnWeston::HEADLESS);
    std::optional<OwnXServer> dead;
    std::string x_display;
    GameOptions options{.debug = std::nullopt, .no_display = c.x == XDisplay::none, .environment = weston.environment()};
    if (c.x == XDisplay::dead) {
        dead.emplace();
        x_display = dead->display();
        dead->kill();
        options.display = x_display;
    }
    if (c.asked_by_name) options.environment.push_back("SDL_VIDEODRIVER=wayland");
    start(options);
    const std::string line = c.line(x_display, weston.socket());
    if (line.empty()) {
        ASSERT_TRUE(wait_for_first_frame());
        EXPECT_EQ(quit_with_escape(), Ending::exited(0));
        EXPECT_EQ(read_file(dir.save_file()), NO_PLANTS);
        EXPECT_EQ(game->err(), "");
    } else {
        EXPECT_EQ(finish(), Ending::exited(1));
        EXPECT_EQ(game->err(), "tarvelune: cannot open the window: " + line + "\n");
        EXPECT_FALSE(fs::exists(dir.data_dir()));
    }
    EXPECT_EQ(game->out(), "");
}

std::string no_seat(const std::string& wayland) {
    return "the Wayland display " + wayland + " offers no wl_seat (keyboard and pointer), which SDL needs";
}

INSTANTIATE_TEST_SUITE_P(
    Compositors, HeadlessWayland,
    testing::Values(
        WaylandCase{"WithoutAnXDisplay", XDisplay::none, false,
                    [](const std::string&, const std::string& wayland) { return "DISPLAY is not set, and " + no_seat(wayland); }},
        WaylandCase{"AskedForByName", XDisplay::none, true,
                    [](const std::string&, const std::string& wayland) { return no_seat(wayland); }},
        WaylandCase{"BesideAnXServerThatIsGone", XDisplay::dead, false,
                    [](const std::string& x, const std::string& wayland) {
                        return "cannot connect to the display " + x + ", and " + no_seat(wayland);
                    }},
        WaylandCase{"AskedForByNameBesideAnXDisplay", XDisplay::the_tests, true,
                    [](const std::string&, const std::string&) { return std::string(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A compositor that offers what SDL needs is used: weston in a window of an X server of the
// test's own, whose keyboard is its seat, and the game on it with no X display of its own.
TEST_F(GameTest, ACompositorWithASeatIsPlayedOn) {
    OwnXServer server;
    x11 = std::make_unique<X11Client>(server.display());
    const Disconnect disconnect{x11};
    OwnWeston weston(server.display());
    // On Wayland SDL draws through OpenGL, and its Wayland libraries keep caches of their own.
    start({.debug = std::nullopt, .no_display = true, .environment = weston.environment(), .leak_check = false});
    const auto compositor = x11->find_window("Weston Compositor - screen0", PATIENCE);
    ASSERT_TRUE(compositor) << "no window of weston's";
    window = *compositor;
    // The game's window is larger than weston's screen: the dot is somewhere on it, not at its place.
    ASSERT_TRUE(wait_until([&] { return find(farm::PLAYER).has_value(); }, "the dot on weston's screen"));
    x11->focus(window, {20, 20});
    type_keys({"e"}, server.display());
    ASSERT_TRUE(wait_for_save_file(ONE_SUNFLOWER_AT_5_5));
    ASSERT_EQ(kill(game->pid(), SIGTERM), 0);
    EXPECT_EQ(finish(), Ending::exited(0));
    EXPECT_EQ(game->err(), "");
    EXPECT_EQ(game->out(), "");
}

class FewDescriptors : public GameTest, public testing::WithParamInterface<int> {};

// SDL needs a few descriptors of its own to reach the display (two connections, the authority
// file); with fewer the game says that, not that the display is not there.
TEST_P(FewDescriptors, AreSaidAsSuchInOneLine) {
#if defined(__SANITIZE_ADDRESS__)
    if (GetParam() < 8)
        GTEST_SKIP() << "the sanitizers check a virtual call through a pipe of their own, and fail the game when no "
                        "descriptor is left for it; the release build runs this case";
#endif
    start({.debug = std::nullopt, .descriptor_limit = static_cast<unsigned long>(GetParam()), .leak_check = false});
    EXPECT_EQ(finish(), Ending::exited(1));
    const std::string limit = "out of file descriptors: the game may have only " + std::to_string(GetParam()) +
                              " open (ulimit -n)";
    // With 4 the save's lock file is the first descriptor that cannot be had; with more, the display.
    EXPECT_EQ(game->err(), GetParam() == 4
                               ? "tarvelune: data/historique.json: cannot lock the folder . (the working directory): " +
                                     limit + "\n"
                               : "tarvelune: cannot open the window: " + limit + ", too few to reach the display " +
                                     std::getenv("DISPLAY") + "\n");
    EXPECT_EQ(game->out(), "");
    EXPECT_FALSE(fs::exists(dir.data_dir()));
}

INSTANTIATE_TEST_SUITE_P(Limits, FewDescriptors, testing::Values(4, 6, 8),
                         [](const auto& info) { return "Limit" + std::to_string(info.param); });

}  // namespace
}  // namespace e2e
