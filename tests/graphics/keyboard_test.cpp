// Held keys as a game asks for them, with real keys: the X server's test extension presses and
// lets go keys on the display, the window has the keyboard focus or loses it, and key_held() is
// asked between frames as a screen would ask it. They need a display and are skipped without one;
// the keyboard is the display's, so they run one at a time.
#include "tarvelune/graphics/keyboard.hpp"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "tarvelune/graphics/event.hpp"
#include "tarvelune/graphics/platform.hpp"

namespace {

namespace keys = gfx::keys;
using namespace std::chrono_literals;

class RealKeys : public testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') GTEST_SKIP() << "no display";
        _x = XOpenDisplay(nullptr);
        ASSERT_NE(_x, nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(_x, &event, &error, &major, &minor)) << "the X server has no XTEST";
        gfx::start();
        gfx::open_window(320, 240);
        _window = the_window();
        focus(_window);
        ASSERT_TRUE(frames_until([] { return SDL_GetKeyboardFocus() != nullptr; })) << "the window never got the focus";
    }

    void TearDown() override {
        if (_x == nullptr) return;
        for (const KeySym key : _down) _fake(key, false);
        gfx::shut_down();
        if (_other != 0) XDestroyWindow(_x, _other);
        XSync(_x, False);
        XCloseDisplay(_x);
    }

    // The game's window as the X server knows it.
    Window the_window() {
        for (Uint32 id = 1; id < 100; ++id) {
            if (SDL_Window* window = SDL_GetWindowFromID(id)) {
                SDL_SysWMinfo info;
                SDL_VERSION(&info.version);
                if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) return info.info.x11.window;
            }
        }
        ADD_FAILURE() << "no X11 window";
        return 0;
    }

    void focus(Window window) {
        XSetInputFocus(_x, window, RevertToParent, CurrentTime);
        XSync(_x, False);
    }

    // Another window of another client, to take the focus away.
    Window other_window() {
        _other = XCreateSimpleWindow(_x, DefaultRootWindow(_x), 400, 0, 100, 100, 0, 0, 0);
        XMapWindow(_x, _other);
        XSync(_x, False);
        return _other;
    }

    void press(KeySym key) {
        _fake(key, true);
        _down.push_back(key);
    }
    void let_go(KeySym key) {
        _fake(key, false);
        std::erase(_down, key);
    }

    // Runs frames as the frame loop does (events taken, then the game asks) until `done`, or
    // gives up after a deadline far beyond any wait a loaded machine makes.
    bool frames_until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        std::vector<gfx::Event> events;
        while (std::chrono::steady_clock::now() < deadline) {
            gfx::wait_for_event(10);
            gfx::take_events(events);
            for (const gfx::Event& e : events) _seen.push_back(e.type);
            if (done()) return true;
        }
        return false;
    }

    // Whether an event of this type was taken since the last call.
    bool came(gfx::EventType type) {
        const bool seen = std::find(_seen.begin(), _seen.end(), type) != _seen.end();
        _seen.clear();
        return seen;
    }

    Display* _x = nullptr;
    Window _window = 0;
    Window _other = 0;

private:
    void _fake(KeySym key, bool down) {
        XTestFakeKeyEvent(_x, XKeysymToKeycode(_x, key), down ? True : False, CurrentTime);
        XSync(_x, False);
    }

    std::vector<KeySym> _down;
    std::vector<gfx::EventType> _seen;
};

// A key is held from its press to its release, its modifier with it, and no other key is.
TEST_F(RealKeys, AKeyIsHeldFromItsPressToItsRelease) {
    press(XK_Shift_L);
    press(XK_a);
    ASSERT_TRUE(frames_until([] { return gfx::key_held(keys::a) && gfx::key_held(keys::left_shift); }));
    EXPECT_TRUE(gfx::modifiers_held() & gfx::mods::shift);
    EXPECT_FALSE(gfx::key_held(keys::b));
    EXPECT_FALSE(gfx::key_held(keys::right_shift));
    let_go(XK_a);
    ASSERT_TRUE(frames_until([] { return !gfx::key_held(keys::a); }));
    EXPECT_TRUE(gfx::key_held(keys::left_shift));
    let_go(XK_Shift_L);
    ASSERT_TRUE(frames_until([] { return !gfx::key_held(keys::left_shift); }));
    EXPECT_FALSE(gfx::modifiers_held() & gfx::mods::shift);
}

// The player holding an arrow goes to another window: the game is told, and must not scroll on
// with a key whose release it will never hear.
TEST_F(RealKeys, AKeyHeldWhenTheFocusGoesIsLetGo) {
    press(XK_Right);
    ASSERT_TRUE(frames_until([] { return gfx::key_held(keys::right); }));
    came(gfx::EventType::focus_lost);
    focus(other_window());
    ASSERT_TRUE(frames_until([] { return SDL_GetKeyboardFocus() == nullptr; }));
    EXPECT_TRUE(came(gfx::EventType::focus_lost));
    EXPECT_FALSE(gfx::key_held(keys::right));
    focus(_window);
    // Back in the window, the key still down is held again.
    EXPECT_TRUE(frames_until([] { return gfx::key_held(keys::right); }));
    EXPECT_TRUE(came(gfx::EventType::focus_gained));
}

// Outside the graphics layer's life nothing is held, though a key is down on the display: a
// key down as the game ended is not taken for one held in the next start.
TEST_F(RealKeys, NoKeyIsHeldAfterShutDownOrBeforeTheWindowHasTheFocus) {
    press(XK_a);
    ASSERT_TRUE(frames_until([] { return gfx::key_held(keys::a); }));
    gfx::shut_down();
    EXPECT_FALSE(gfx::key_held(keys::a));
    gfx::start();
    EXPECT_FALSE(gfx::key_held(keys::a));
    gfx::open_window(320, 240);
    EXPECT_FALSE(gfx::key_held(keys::a));
}

}  // namespace
