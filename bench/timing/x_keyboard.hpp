/** @file Keys typed into the game through the XTEST extension, each one stamped on the monotonic
 * clock by the sender, and the game's window found and given the focus. */
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "bench/timing/timing_log.hpp"

struct _XDisplay;

namespace timing {

/// Where a key press was sent: `span.begin` just before the request left, `span.end` when the
/// server's answer to the next round trip came back. The server handles a fake key at once, so
/// the key reached it within that span.
struct KeySent {
    Span span;
};

class XKeyboard {
public:
    /// Connects to $DISPLAY. Throws std::runtime_error without a display or without XTEST.
    XKeyboard();
    ~XKeyboard();
    XKeyboard(const XKeyboard&) = delete;
    XKeyboard& operator=(const XKeyboard&) = delete;

    /// Waits for a viewable window with this title, then puts the pointer over it and the
    /// keyboard focus on it (without a window manager, keys go to the window under the pointer).
    /// Throws std::runtime_error when none shows within `timeout`.
    void focus_window(const std::string& title, std::chrono::milliseconds timeout);

    /// Key names are X keysym names: "e", "Right", "Escape".
    KeySent press(const std::string& key);
    void release(const std::string& key);
    KeySent tap(const std::string& key);

private:
    unsigned _keycode(const std::string& key);
    KeySent _send(const std::string& key, bool down);

    _XDisplay* _display = nullptr;
};

}  // namespace timing
