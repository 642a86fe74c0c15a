/** @file What happens when the display goes away under the game. */
#pragma once

#include <functional>
#include <string>

namespace gfx {

/// Sets what the game does when the display goes away under it: the connection to it is lost
/// (the X server ended or crashed, or another program cut the game off it), or the window is
/// gone (another program destroyed it) or refused by the display. The graphics layer calls
/// `action` once, on the thread that found the loss, with what happened in a few words ("lost
/// the connection to the display", "another program destroyed the window"), then ends the
/// process with status 1 at once, without touching the display again. `action` is the last
/// chance to save; it must not use the window, its events or drawing, and may say what happened
/// on stderr. Until an action is set the platform's default stands (it prints its own lines and
/// exits with status 1); an empty function brings that default back.
void on_display_lost(std::function<void(const std::string& what)> action);

}  // namespace gfx
