/** @file A Wayland compositor of a test's own: weston, headless or in a window on an X server. */
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace support {

/// A weston with a runtime folder of its own (XDG_RUNTIME_DIR), made and removed with it.
class OwnWeston {
public:
    /// Headless, as a compositor on a server runs: it offers no seat, so no keyboard or pointer.
    static constexpr const char* HEADLESS = "";

    /// Starts it in a window on the X display `x_display`, whose keyboard and pointer are its
    /// seat, or headless, and waits until it takes connections. Throws std::runtime_error when
    /// it cannot.
    explicit OwnWeston(const std::string& x_display = HEADLESS);
    /// Ends it if it still runs.
    ~OwnWeston();
    OwnWeston(const OwnWeston&) = delete;
    OwnWeston& operator=(const OwnWeston&) = delete;

    /// What a client needs in its environment to reach it: XDG_RUNTIME_DIR and WAYLAND_DISPLAY.
    std::vector<std::string> environment() const;

    /// Its name for WAYLAND_DISPLAY.
    const std::string& socket() const { return _socket; }

private:
    pid_t _pid = -1;
    std::string _runtime;
    std::string _socket = "wayland-test";
};

}  // namespace support
