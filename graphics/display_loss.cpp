#include "tarvelune/graphics/display_loss.hpp"

#include <X11/Xlib.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace gfx {
namespace {

std::function<void()> _display_lost_action;
XIOErrorHandler _platform_handler = nullptr;  ///< Xlib's own, put back when the action is cleared
bool _installed = false;

// Xlib calls this once its connection is broken, with the display already unusable; returning
// would only let Xlib print its own lines and exit, so it never returns. SDL talks to the
// display through the same libX11, which is shared by the whole process, so this one handler
// sees every loss.
[[noreturn]] int display_lost(Display*) {
    static std::atomic<bool> ending{false};
    static std::atomic<pthread_t> first{};
    if (!ending.exchange(true)) {
        first.store(pthread_self());
        try {
            if (_display_lost_action) _display_lost_action();
        } catch (...) {
            // The process ends all the same: the display cannot come back.
        }
    } else if (!pthread_equal(first.load(), pthread_self())) {
        // Another thread found the loss too: the first one ends the process once its action
        // is done, and must not be cut short.
        for (;;) ::pause();
    }
    std::fflush(nullptr);
    // No exit handlers or destructors: none of them may reach the dead connection.
    std::_Exit(EXIT_FAILURE);
}

}  // namespace

void on_display_lost(std::function<void()> action) {
    _display_lost_action = std::move(action);
    if (_display_lost_action && !_installed) {
        _platform_handler = XSetIOErrorHandler(display_lost);
        _installed = true;
    } else if (!_display_lost_action && _installed) {
        XSetIOErrorHandler(_platform_handler);
        _installed = false;
    }
}

}  // namespace gfx
