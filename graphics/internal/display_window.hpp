/** @file The window the display-loss handlers watch for. */
#pragma once

namespace gfx::internal {

/// Tells the display-loss handlers which X window is the game's, and on which connection SDL
/// drives it: an error on that window means the window is gone. Both 0 once the window is closed.
void watch_window(void* display, unsigned long window);

}  // namespace gfx::internal
