/** @file The pointer as it is now: where it is over the window, asked from anywhere in a game. */
#pragma once

#include <functional>
#include <optional>

namespace gfx {

/// A point of the window in whole pixels, x to the right and y downward, as mouse events give it.
struct PointerPosition {
    int x = 0;  ///< to the right
    int y = 0;  ///< downward

    /// Same point.
    friend constexpr bool operator==(PointerPosition, PointerPosition) = default;
};

/// Where the pointer is over the window now, as the latest events taken from the window have it
/// (the frame loop takes them every frame), so the answer agrees with the mouse events a screen
/// has been handed: a hover highlight asks it each frame, and follows a view that scrolls or
/// turns under a pointer that stays still. None while the pointer is outside the window, and
/// before start() or after shut_down().
std::optional<PointerPosition> pointer_position();

/// Replaces the window as the source of pointer_position(), so a test can put the pointer
/// somewhere without a display. An empty function gives the window back.
void set_pointer_query(std::function<std::optional<PointerPosition>()> query);

}  // namespace gfx
