/** @file The window, its events, the keyboard and the clock: the program's whole use of SDL. */
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarvelune/graphics/error.hpp"
#include "tarvelune/graphics/event.hpp"
#include "tarvelune/graphics/frame_clock.hpp"
#include "tarvelune/graphics/keyboard.hpp"
#include "tarvelune/graphics/keys.hpp"
#include "tarvelune/graphics/rect.hpp"
#include "tarvelune/graphics/surface.hpp"

namespace gfx {

/// Whether start() may print its one greeting line on stdout. Off unless allowed.
void set_greeting_allowed(bool allowed);

/// Readies video, input and timing. Call once, before everything below. Throws Error, whose
/// what() says what happened to the display in the program's own words ("the display :0
/// refused the connection: ...", "DISPLAY is not set", "out of file descriptors: ..."); what
/// the display libraries print on stderr meanwhile is taken off it. `SDL_VIDEODRIVER`, when
/// set, chooses the video driver. A Wayland compositor is asked first whether it offers what
/// SDL needs (SDL crashes on one that does not); one that does not is left for the X display
/// when there is one, else said ("the Wayland display wayland-1 offers no wl_seat ...").
void start();

/// How the window may change size. The default is a plain window of a fixed size.
struct WindowOptions {
    bool resizable = false;  ///< the player may resize and maximise it
    int min_width = 0;       ///< for a resizable window, the least width it may be made; 0: no least
    int min_height = 0;      ///< for a resizable window, the least height it may be made; 0: no least
    bool fullscreen = false;  ///< opens full screen, at the desktop's size (see set_fullscreen())
};

/// Opens the one window, width × height, as `options` ask, drawn in software, and makes its
/// surface, so that a window that cannot be drawn is found here. SDL shows the surface by itself
/// where it knows the window's pixel layout, and through its renderer (OpenGL) elsewhere: an X
/// display 30 bits deep, Wayland. Throws Error.
///
/// A window manager may give any window another size than the one asked (a tiling one does,
/// even to a window of a fixed size): the window surface then has the size the window has, and
/// a window_resized event says it.
void open_window(int width, int height, const WindowOptions& options = {});

/// Makes the window full screen at the desktop's size, without changing the display's mode, or
/// puts it back as it was; a window_resized event follows when its size changes. Nothing when no
/// window is open. Throws Error when SDL cannot.
void set_fullscreen(bool fullscreen);

/// Whether the window is full screen now; false when no window is open.
bool fullscreen();

/// A size of the window's drawing area, in pixels.
struct WindowSize {
    int width = 0;   ///< across
    int height = 0;  ///< down

    /// Same size.
    friend bool operator==(WindowSize, WindowSize) = default;
};

/// The window's drawing area, in pixels, as the events taken so far have it; 0 × 0 when no
/// window is open.
WindowSize window_size();

/// Sets the open window's title; nothing when no window is open.
void set_title(std::string_view title);

/// The window's drawing surface for this frame. SDL may replace the surface (it does when the
/// window changes), so take it anew each frame rather than keeping it.
Surface& window_surface();

/// Replaces `out` with every event queued since the last call, oldest first. The display is read
/// once per call, so a call returns however fast events come, and what comes meanwhile waits
/// for the next. A held key's auto-repeat comes as key_repeat, never as key_press, so a screen
/// that looks only at key_press acts once per press; a key that went up and down again is a
/// key_press, however soon (two presses in one millisecond are two). Notes the window events
/// that ask for the picture to be shown again (see display_wants_present()).
void take_events(std::vector<Event>& out);

/// Starts handing typed text to take_events() as `text` events, as the keyboard layout and the
/// system's input method compose it (a key with Shift, a dead key and a letter, an accented
/// letter from a compose sequence). The key events still come as before. Off until called.
void start_text_input();

/// Stops the `text` events start_text_input() began; harmless when they were not started.
void stop_text_input();

/// Whether `text` events are being handed over (between start_text_input() and stop_text_input()).
bool text_input_started();

/// Waits at most `ms` milliseconds for an event to be queued, on the display's connection
/// rather than by sleeping, so it returns as soon as one comes. True when one is waiting; it is
/// left in the queue for take_events().
bool wait_for_event(std::uint32_t ms);

/// Calls `wake` each time an event is queued, as it is queued, for a loop that sleeps other than
/// in wait_for_event() (a web page's, woken from the browser's own input handlers). The event
/// stays queued for take_events(). An empty function stops the calls.
void on_event_queued(std::function<void()> wake);

/// SDL's performance counter, waited on through wait_for_event(): a FrameClock on it wakes for
/// each input event as it comes. Needs start().
TimeSource clock_woken_by_input();

/// Whether the display needs the window's picture shown again though nothing was drawn: the
/// window was uncovered, shown, restored or resized, or SDL gave it a new surface. Stays true
/// until a present() that succeeds.
bool display_wants_present();

/// Shows the window surface's content on the screen.
void present();

/// Shows only these parts of the window surface (cut to it); the rest of the screen keeps what
/// it showed. Shows the whole surface while display_wants_present() says so, and nothing for an
/// empty list.
void present(std::span<const Rect> areas);

/// Closes the window and releases SDL. Harmless when nothing was started, and when called twice.
void shut_down();

}  // namespace gfx
