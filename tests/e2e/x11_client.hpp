/** @file A small X11 client: finds the game's window, reads its pixels, and acts as the window manager would. */
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

#include "tests/support/pixels.hpp"

// Xlib's own headers define macros (None, Status, Bool...) that clash with the tests' code, so
// they stay in the .cpp and the window is kept here as its plain resource id.
struct _XDisplay;

namespace e2e {
using namespace support;  // the helpers every test area shares

using WindowId = unsigned long;

class X11Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Geometry {
    int x = 0;  ///< on the root window
    int y = 0;
    int width = 0;
    int height = 0;
};

class X11Client {
public:
    /// Connects to `display` ($DISPLAY when empty), trying for a few seconds. Throws X11Error
    /// when that fails.
    explicit X11Client(const std::string& display = "");
    ~X11Client();
    X11Client(const X11Client&) = delete;
    X11Client& operator=(const X11Client&) = delete;

    /// Polls the root's children until a viewable one has this exact title (and, when `pid` is
    /// given, no _NET_WM_PID other than it), for at most `timeout`.
    std::optional<WindowId> find_window(const std::string& title, std::chrono::milliseconds timeout,
                                        pid_t pid = 0);

    /// The window's title: _NET_WM_NAME, else WM_NAME; "" when it has neither.
    std::string title(WindowId window);

    /// The window's process as it states it in _NET_WM_PID; 0 when it does not.
    pid_t pid_of(WindowId window);

    Geometry geometry(WindowId window);

    /// Reads back a rectangle of the window (all of it by default) as RGB, through the
    /// visual's colour masks, whatever the depth. Throws X11Error when the window is gone.
    Image capture(WindowId window);
    Image capture(WindowId window, int x, int y, int width, int height);
    Rgb pixel(WindowId window, int x, int y);

    /// Puts the pointer over the window and the keyboard focus on it: without a window
    /// manager the focus follows the pointer, so typed keys reach the window under it.
    void focus(WindowId window, Point pointer);

    /// The close button, as a window manager sends it: WM_PROTOCOLS / WM_DELETE_WINDOW.
    void send_close_request(WindowId window);

    /// Gives the window a new size, as a window manager may whatever the window asks for.
    void resize(WindowId window, int width, int height);

    /// Destroys the window, as another program may (`xdotool windowclose`); the server has
    /// done it when this returns.
    void destroy(WindowId window);

private:
    _XDisplay* _display = nullptr;
};

}  // namespace e2e
