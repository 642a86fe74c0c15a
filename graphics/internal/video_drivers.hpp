/** @file Which of SDL's video drivers may be tried: those that show a window, on a display that can take it. */
#pragma once

#include <string>

namespace gfx::internal {

/// SDL's video drivers to try, and why Wayland is not among them when it was left out.
struct VideoDrivers {
    std::string drivers;           ///< for SDL_HINT_VIDEODRIVER: "x11", "x11,wayland", or SDL_VIDEODRIVER's
    std::string wayland_left_out;  ///< why the Wayland display was left out; empty when it was not
};

/// Only drivers that show a window: without a display SDL would fall back to its offscreen driver
/// and run the game where nobody can see or quit it. Wayland is tried only where a compositor is
/// announced (its library complains on stderr otherwise), and only once the compositor has said
/// it offers what SDL takes for granted; SDL_VIDEODRIVER in the environment still decides.
/// Throws Error when that leaves no driver.
VideoDrivers choose_video_drivers();

/// Whether the comma-separated list `drivers` names `driver`.
bool drivers_include(const std::string& drivers, const std::string& driver);

}  // namespace gfx::internal
