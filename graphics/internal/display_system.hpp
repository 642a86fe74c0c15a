/** @file What the window needs of the system under SDL: starting video on a display that can show
 * it, saying why that failed, and watching the window once it is open. */
#pragma once

#include <cstdint>
#include <string>

struct SDL_Window;

namespace gfx::internal {

// The desktop's versions (an X11 or a Wayland display): display_system.cpp, with the choice of
// SDL's video drivers in video_drivers.cpp and the words for a display that cannot be used in
// display_failure.cpp.

/// Starts SDL's `subsystems` on a display that can show the window. Throws Error, saying in the
/// game's words why no display could be used; what the libraries under SDL print meanwhile is
/// not left on stderr.
void start_video(std::uint32_t subsystems);

/// Why `window`, whose pixel layout SDL does not know, has no surface.
std::string why_no_surface_in_layout(SDL_Window* window);

/// Tells the display-loss watch that `window` is the game's; nullptr once it is closed.
void watch_game_window(SDL_Window* window);

}  // namespace gfx::internal
