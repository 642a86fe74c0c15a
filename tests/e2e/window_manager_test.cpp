// The window under a real window manager: covered and uncovered, minimised and restored, it
// shows the farm each time; and a game left alone sends the display nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "tests/e2e/game_test.hpp"
#include "tests/e2e/keyboard.hpp"
#include "tests/e2e/present_counter.hpp"
#include "tests/e2e/window_manager.hpp"

namespace e2e {
namespace {

constexpr Rgb COVER{255, 255, 255};

// A farm with the player moved, a sunflower planted and the view turned, so that the picture
// is the game's own doing and not only its first frame.
class UnderAWindowManager : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        if (IsSkipped()) return;
        wm = std::make_unique<WindowManager>(dir.root());
        start();
        ASSERT_TRUE(wait_for_first_frame());
        type_keys({"d", "e", "r"});
        ASSERT_TRUE(wait_for_dot_at(farm::anchor({6, 5}, 1)));
        const Point stem = farm::anchor({6, 5}, 1);
        ASSERT_TRUE(wait_for_colour({stem.x, stem.y - 15}, farm::PLANT));
        picture = screen();
    }

    testing::AssertionResult wait_for_the_farm() {
        return wait_until([&] { return screen() == picture; }, "the window to show the farm again");
    }

    std::unique_ptr<WindowManager> wm;
    Image picture;  ///< the farm as the window showed it before anything happened to it
};

// Nothing keeps a covered window's pixels: the game must present its unchanged picture again.
TEST_F(UnderAWindowManager, CoveredThenUncoveredTheWindowShowsTheFarm) {
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time == 0 ? "first cover" : "second cover");
        wm->cover(window, COVER);
        // Read through the game's window while it is covered, the farm is gone: the server
        // keeps no copy of it.
        ASSERT_TRUE(wait_until([&] { return screen() != picture; }, "the cover to hide the farm"));
        wm->uncover();
        EXPECT_TRUE(wait_for_the_farm());
    }
    EXPECT_EQ(quit_with_escape(), Ending::exited(0));
}

TEST_F(UnderAWindowManager, MinimisedThenRestoredTheWindowShowsTheFarm) {
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time == 0 ? "first time" : "second time");
        wm->minimise(window);
        ASSERT_TRUE(wait_until([&] { return !wm->shown(window); }, "the window to be minimised"));
        wm->restore(window);
        ASSERT_TRUE(wait_until([&] { return wm->shown(window); }, "the window to be restored"));
        EXPECT_TRUE(wait_for_the_farm());
    }
    x11->focus(window, POINTER_REST);
    EXPECT_EQ(quit_with_escape(), Ending::exited(0));
}

// Counted from outside: while nobody plays, not one picture goes to the display; a key that
// changes the picture sends exactly one.
TEST_F(UnderAWindowManager, AnIdleGamePresentsNothingAndAChangeOnce) {
    PresentCounter presents(window);
    const int before = presents.count();
    // Long enough for thirty frames; the figure asserted is a count, not a duration.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(presents.count(), before) << "the idle game presented its unchanged picture";

    type_keys({"z"});
    ASSERT_TRUE(wait_for_dot_at(farm::anchor({6, 4}, 1)));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(presents.count(), before + 1);
    EXPECT_EQ(quit_with_escape(), Ending::exited(0));
}

}  // namespace
}  // namespace e2e
