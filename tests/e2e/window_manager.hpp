/** @file A real window manager (openbox) for one test, and what a user does to a window through it. */
#pragma once

#include <sys/types.h>

#include <filesystem>

#include "tests/support/pixels.hpp"
#include "tests/e2e/x11_client.hpp"

struct _XDisplay;

namespace e2e {
using namespace support;  // the helpers every test area shares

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

private:
    pid_t _pid = -1;
    _XDisplay* _display = nullptr;
    unsigned long _cover = 0;  ///< the covering window, 0 when there is none
};

}  // namespace e2e
