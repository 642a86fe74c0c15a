// Where the pointer is, as a game asks between frames, with the real pointer: the X server moves
// it over the window and off it, and pointer_position() is asked as a screen asks it. Needs a
// display and is skipped without one; the pointer is the display's, so it runs one at a time.
#include "tarvelune/graphics/pointer.hpp"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <vector>

#include "tarvelune/graphics/event.hpp"
#include "tarvelune/graphics/platform.hpp"

namespace {

using namespace std::chrono_literals;

class RealPointer : public testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') GTEST_SKIP() << "no display";
        _x = XOpenDisplay(nullptr);
        ASSERT_NE(_x, nullptr);
        gfx::start();
        gfx::open_window(320, 240);
        for (Uint32 id = 1; id < 100 && _window == 0; ++id)
            if (SDL_Window* window = SDL_GetWindowFromID(id)) {
                SDL_SysWMinfo info;
                SDL_VERSION(&info.version);
                if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) _window = info.info.x11.window;
            }
        ASSERT_NE(_window, 0u) << "no X11 window";
    }

    void TearDown() override {
        if (_x == nullptr) return;
        gfx::shut_down();
        XSync(_x, False);
        XCloseDisplay(_x);
    }

    // The pointer put at (x, y) of the window, or of the screen when `over_window` is false.
    void move_to(int x, int y, bool over_window = true) {
        XWarpPointer(_x, None, over_window ? _window : DefaultRootWindow(_x), 0, 0, 0, 0, x, y);
        XSync(_x, False);
    }

    // Frames as the frame loop runs them until `done`, within a deadline far beyond any wait.
    bool frames_until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        std::vector<gfx::Event> events;
        while (std::chrono::steady_clock::now() < deadline) {
            gfx::wait_for_event(10);
            gfx::take_events(events);
            if (done()) return true;
        }
        return false;
    }

    Display* _x = nullptr;
    Window _window = 0;
};

TEST_F(RealPointer, ItsPlaceOverTheWindowAndNoneOffIt) {
    for (const gfx::PointerPosition at : {gfx::PointerPosition{50, 60}, {319, 239}, {0, 0}, {161, 7}}) {
        move_to(at.x, at.y);
        EXPECT_TRUE(frames_until([&] { return gfx::pointer_position() == at; }))
            << "the pointer at (" << at.x << ", " << at.y << ") is never seen there";
    }
    // Off the window, on the screen beside it.
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(_x, _window, DefaultRootWindow(_x), 0, 0, &x, &y, &child);
    move_to(x + 320 + 30, y + 10, false);
    EXPECT_TRUE(frames_until([] { return !gfx::pointer_position(); })) << "the pointer left the window";
}

}  // namespace
