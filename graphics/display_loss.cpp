#include "tarvelune/graphics/display_loss.hpp"

#include <X11/Xlib.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "internal/display_window.hpp"

namespace gfx {
namespace {

std::function<void(const std::string&)> _display_lost_action;
XIOErrorHandler _platform_handler = nullptr;      ///< Xlib's own, put back when the action is cleared
XErrorHandler _platform_error_handler = nullptr;  ///< SDL's, put back likewise
bool _installed = false;
Display* _watched_display = nullptr;  ///< SDL's connection to the game's window, once it is open
Window _watched_window = 0;

// Runs the action once, then ends the process: the display cannot be used again. Xlib calls the
// handlers below on whichever thread found the trouble, so a second thread waits for the first.
[[noreturn]] void end_for(const std::string& what) {
    static std::atomic<bool> ending{false};
    static std::atomic<pthread_t> first{};
    if (!ending.exchange(true)) {
        first.store(pthread_self());
        try {
            if (_display_lost_action) _display_lost_action(what);
        } catch (...) {
            // The process ends all the same: the display cannot come back.
        }
    } else if (!pthread_equal(first.load(), pthread_self())) {
        // Another thread found the loss too: the first one ends the process once its action
        // is done, and must not be cut short.
        for (;;) ::pause();
    }
    std::fflush(nullptr);
    // No exit handlers or destructors: none of them may reach the dead connection, and a thread
    // still running would make them abort the process.
    std::_Exit(EXIT_FAILURE);
}

// Xlib calls this once its connection is broken, with the display already unusable; returning
// would only let Xlib print its own lines and exit, so it never returns. SDL talks to the
// display through the same libX11, which is shared by the whole process, so this one handler
// sees every loss.
[[noreturn]] int display_lost(Display*) { end_for("lost the connection to the display"); }

// Xlib calls this for a request the server refused, which its own handler and SDL's answer with
// exit(). The one a game meets is its window destroyed by another program (`xdotool
// windowclose`): SDL's next request on the window fails. SDL checks the requests it expects to
// fail with handlers of its own, so whatever reaches this one leaves the window unusable.
int display_refused(Display* display, XErrorEvent* error) {
    // SDL wakes a waiting frame loop through a second connection; a wake-up sent to a window
    // just destroyed fails there, and costs nothing: the window's own connection says so too.
    if (_watched_display != nullptr && display != _watched_display) return 0;
    if (_watched_window != 0 && error->resourceid == _watched_window &&
        (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        end_for("another program destroyed the window");
    }
    char text[256] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    end_for(std::string("the display refused a request of the game: ") + text);
}

}  // namespace

void on_display_lost(std::function<void(const std::string&)> action) {
    _display_lost_action = std::move(action);
    if (_display_lost_action && !_installed) {
        _platform_handler = XSetIOErrorHandler(display_lost);
        _platform_error_handler = XSetErrorHandler(display_refused);
        _installed = true;
    } else if (!_display_lost_action && _installed) {
        XSetIOErrorHandler(_platform_handler);
        XSetErrorHandler(_platform_error_handler);
        _installed = false;
    }
}

namespace internal {

void watch_window(void* display, unsigned long window) {
    _watched_display = static_cast<Display*>(display);
    _watched_window = window;
}

}  // namespace internal
}  // namespace gfx
