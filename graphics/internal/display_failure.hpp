/** @file Why no display could be used, said as what happened to the displays SDL tried. */
#pragma once

#include <string>

namespace gfx::internal {

/// SDL needs a descriptor for each connection to the display (two to an X display), and hearing
/// what the libraries under it say takes two more: with fewer to spare it fails in ways that tell
/// nothing, or Xlib reaches the display without reading its authority file and is refused.
inline constexpr int DESCRIPTORS_TO_START = 4;
/// A start that fails with fewer than this to spare is put down to the limit on them.
inline constexpr int DESCRIPTORS_TO_REACH_A_DISPLAY = 16;

/// Running out of descriptors, with the limit and the display they were too few to reach.
std::string out_of_descriptors_for_the_display();

/// Why SDL could not start on `drivers`, having written `captured` on stderr meanwhile:
/// said as what happened to the displays it tried ("DISPLAY is not set", "the display :0
/// refused the connection: ..."). `wayland_left_out` says why Wayland was not tried, when it was
/// left out of `drivers`.
std::string why_video_failed(const std::string& drivers, const std::string& captured,
                             const std::string& wayland_left_out);

}  // namespace gfx::internal
