/** @file A real window manager (openbox) for one test, and what a user does to a window through it. */
#pragma once

#include <sys/types.h>

#include <filesystem>

#include "tests/support/pixels.hpp"
#include "tests/e2e/x11_client.hpp"

struct _XDisplay;

namespace e2e {
using namespace support;  // the helpers every test area shares

/// A window's size, in pixels.
struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(Size, Size) = default;
};

class WindowManager {
public:
    /// Starts openbox with its configuration and log in `dir`, and waits until it manages the
    /// screen. Windows are put undecorated at the screen's top-left corner, so the game's window
    /// stays whole on a screen of its own size and its pixels can be read back. Throws
    /// X11Error when openbox cannot be started or does not take the screen.
    explicit WindowManager(const std::filesystem::path& dir);
    /// Stops openbox; the windows it managed stay, unmanaged.
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    /// Puts a window of one colour over the whole of `window`, as a menu or a tooltip would
    /// (the window manager leaves such windows where they are put).
    void cover(WindowId window, Rgb colour);
    /// Takes that window away again.
    void uncover();

    /// Minimises the window, as its title bar's button would (ICCCM WM_CHANGE_STATE).
    void minimise(WindowId window);
    /// Brings it back, as a task bar would (_NET_ACTIVE_WINDOW from a pager).
    void restore(WindowId window);
    /// Whether the window is on the screen (mapped, with its frame).
    bool shown(WindowId window);

    /// Asks for the window to be made width × height, as a pager or a tiling layout would (a
    /// _NET_MOVERESIZE_WINDOW request, which the manager carries out even past the window's own
    /// size hints only where it chooses to).
    void resize(WindowId window, int width, int height);
    /// Maximises the window, or puts it back, as its title bar's button would (_NET_WM_STATE).
    void maximise(WindowId window, bool on);
    /// Makes the window full screen, or puts it back, as a pager would (_NET_WM_STATE).
    void fullscreen(WindowId window, bool on);
    /// The window's size now, as the server has it.
    Size size(WindowId window);

private:
    void _state(WindowId window, bool on, const char* first, const char* second);

    pid_t _pid = -1;
    _XDisplay* _display = nullptr;
    unsigned long _cover = 0;  ///< the covering window, 0 when there is none
};

}  // namespace e2e
