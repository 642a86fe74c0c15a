/** @file The window, its events, the keyboard and the frame clock: the program's whole use of SDL. */
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tarvelune/graphics/event.hpp"
#include "tarvelune/graphics/keys.hpp"
#include "tarvelune/graphics/surface.hpp"

namespace gfx {

/// SDL could not start, make a window or a surface; what() carries SDL's reason.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Whether start() may print its one greeting line on stdout. Off unless allowed.
void set_greeting_allowed(bool allowed);

/// Readies video, input and timing. Call once, before everything below. Throws Error.
void start();

/// Opens the one window, exactly width × height, plain (not resizable, not full screen),
/// drawn in software. Throws Error.
void open_window(int width, int height);

void set_title(std::string_view title);

/// The window's drawing surface for this frame. SDL may replace the surface (it does when the
/// window changes), so take it anew each frame rather than keeping it.
Surface& window_surface();

/// Replaces `out` with every event queued since the last call, oldest first. Auto-repeat
/// presses of a held key are left out.
void take_events(std::vector<Event>& out);

/// Whether the key is down now.
bool key_held(Key key);

/// Replaces the keyboard as the source of key_held(), so a test can hold keys without a
/// display. An empty function gives the keyboard back.
void set_held_key_query(std::function<bool(Key)> query);

/// Shows the window surface's content on the screen.
void present();

/// Closes the window and releases SDL. Harmless when nothing was started, and when called twice.
void shut_down();

/// Paces a loop to at most `rate` passes a second, by sleeping.
class FrameClock {
public:
    explicit FrameClock(int rate);

    /// Sleeps until the current frame's deadline, then starts the next frame. Deadlines stay on
    /// a fixed grid, so a late wake-up does not slow the following frames; a loop that falls a
    /// whole frame behind starts a new grid rather than rushing to catch up. Needs start().
    void wait_for_frame();

private:
    std::uint64_t _period = 0;    ///< in ticks of SDL's performance counter
    std::uint64_t _deadline = 0;  ///< counter value the current frame ends at; 0 before the first
};

}  // namespace gfx
