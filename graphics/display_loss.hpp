/** @file What happens when the display goes away under the game. */
#pragma once

#include <functional>

namespace gfx {

/// Sets what the game does when the connection to the display is lost (the X server ended or
/// crashed under it): the graphics layer calls `action` once, on the thread that found the loss,
/// then ends the process with status 1 at once, without touching the display again. `action`
/// is the last chance to save; it must not use the window, its events or drawing, and may say
/// what happened on stderr. Until an action is set the platform's default stands (it prints its
/// own lines and exits with status 1); an empty function brings that default back.
void on_display_lost(std::function<void()> action);

}  // namespace gfx
