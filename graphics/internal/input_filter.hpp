/** @file What the graphics layer does with SDL's input before it is queued, so a flood of clicks holds nothing up. */
#pragma once

namespace gfx::internal {

/// Stops SDL from grabbing the pointer at each button press. SDL grabs it at each press and lets
/// it go at each release, a round trip to the X server each; a flood of clicks then comes faster
/// than they are read, and SDL reads on without end, queueing without bound and dropping the
/// keys and the close requests behind them. The server's own grab of a pressed button already
/// follows it out of the window, and the filter below grabs the pointer only once it has left
/// with a button down. Not left to the environment: no setting may bring that back. Call before
/// SDL starts.
void leave_the_pointer_ungrabbed();

/// Puts the filter in front of SDL's queue, which keeps only the X server's key events of its
/// window-system events (see x_key_releases.hpp) and follows a button held out of the window.
/// Call once SDL has started.
void start_input_filter();

}  // namespace gfx::internal
