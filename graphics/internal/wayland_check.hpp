/** @file Whether a Wayland display offers what SDL needs to open a window there. */
#pragma once

#include <optional>
#include <string>

namespace gfx::internal {

/// What the Wayland display SDL would connect to (WAYLAND_DISPLAY, else wayland-0) said.
struct WaylandCheck {
    bool reached = false;  ///< it took the connection and answered
    std::string missing;   ///< what SDL needs that it does not offer, in words; empty when nothing
};

/// Connects to that display once and lists what it offers. SDL 2's Wayland driver takes a seat,
/// a screen and the rest for granted and crashes inside SDL_Init without one (a headless
/// compositor has no seat), so it is asked first. Nothing when it cannot be asked: the Wayland
/// library is not installed, or the process was handed its one connection (WAYLAND_SOCKET),
/// which asking would use up. The library's complaints go to stderr, as SDL's would.
std::optional<WaylandCheck> check_wayland_display();

/// The Wayland display's name as SDL would take it: WAYLAND_DISPLAY, else "wayland-0".
std::string wayland_display_name();

}  // namespace gfx::internal
