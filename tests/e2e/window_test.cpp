// The window itself: its title and size, the close button, and the game's silence.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "tests/e2e/game_test.hpp"
#include "tests/e2e/keyboard.hpp"

namespace e2e {
namespace {

using Window = GameTest;

TEST_F(Window, IsTitledTarveluneAndExactly1280By720) {
    start();
    ASSERT_TRUE(wait_for_window());
    EXPECT_EQ(x11->title(window), "Tarvelune");
    const Geometry geometry = x11->geometry(window);
    EXPECT_EQ(geometry.width, farm::WIDTH);
    EXPECT_EQ(geometry.height, farm::HEIGHT);
}

// A window manager may force another size on the farm's fixed window (a tiling one does): the
// farm keeps drawing its view from the window's top-left corner at any size, and shows it all
// again when the window is given its own size back.
TEST_F(Window, ForcedToAnotherSizeTheFarmKeepsDrawingItsView) {
    start();
    ASSERT_TRUE(wait_for_first_frame());
    const Image whole = screen();
    const Image corner = x11->capture(window, 0, 0, 800, 500);
    for (const auto& [width, height] : {std::pair{800, 500}, std::pair{farm::WIDTH, farm::HEIGHT}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        x11->resize(window, width, height);
        ASSERT_TRUE(wait_until([&] {
            const Geometry now = x11->geometry(window);
            return now.width == width && now.height == height;
        }, "the window to take the size"));
        if (width == 800) {
            EXPECT_TRUE(wait_until([&] { return x11->capture(window) == corner; }, "the farm's corner to show"));
        } else {
            EXPECT_TRUE(wait_until([&] { return screen() == whole; }, "the whole farm to show again"));
        }
    }
    EXPECT_EQ(quit_with_escape(), Ending::exited(0));
}

TEST_F(Window, CloseButtonEndsTheGameWithStatusZero) {
    start();
    ASSERT_TRUE(wait_for_window());
    x11->send_close_request(window);
    EXPECT_EQ(finish(), Ending::exited(0));
}

// Without a display there is no window to play in: one line saying so, and status 1, rather
// than a game running where nobody can see or quit it.
TEST_F(Window, NoDisplayIsSaidInOneLineWithStatusOne) {
    start({.debug = std::nullopt, .unprivileged = false, .no_display = true});
    EXPECT_EQ(finish(), Ending::exited(1));
    EXPECT_EQ(game->out(), "");
    EXPECT_THAT(game->err(), testing::MatchesRegex("tarvelune: cannot open the window: [^\n]*DISPLAY[^\n]*\n"));
}

struct DebugCase {
    const char* name;
    std::optional<std::string> debug;

    friend void PrintTo(const DebugCase& c, std::ostream* out) { *out << c.name; }
};

class Silence : public GameTest, public testing::WithParamInterface<DebugCase> {};

// Every key the game knows, an arrow held, then the quit: not one byte on either stream.
TEST_P(Silence, NothingIsPrintedThroughAWholeSession) {
    start({.debug = GetParam().debug, .unprivileged = false});
    ASSERT_TRUE(wait_for_window());
    type_keys({"d", "s", "q", "z", "e", "r"});
    {
        HeldKey left("Left");
    }
    EXPECT_EQ(quit_with_escape(), Ending::exited(0));
    EXPECT_EQ(game->out(), "");
    EXPECT_EQ(game->err(), "");
}

INSTANTIATE_TEST_SUITE_P(Debug, Silence,
                         testing::Values(DebugCase{"Unset", std::nullopt}, DebugCase{"Empty", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
