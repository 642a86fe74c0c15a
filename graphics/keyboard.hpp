/** @file The keyboard as it is now: which keys are held, asked from anywhere in a game. */
#pragma once

#include <functional>

#include "tarvelune/graphics/keys.hpp"

namespace gfx {

/// Whether the key is down now, as the latest events taken from the window have it (the frame
/// loop takes them every frame and as they come), so the answer agrees with the key events a
/// screen has been handed. It may be asked anywhere: a handler, an update, a drawing, a draw
/// hook. No key is held before start(), after shut_down(), or while the window does not have
/// the keyboard focus (a key held when the focus goes is let go then).
bool key_held(Key key);

/// The modifiers down and the locks on now, as key_held() has them (a key event carries those of
/// its own moment).
Modifiers modifiers_held();

/// Replaces the keyboard as the source of key_held(), so a test can hold keys without a
/// display. An empty function gives the keyboard back.
void set_held_key_query(std::function<bool(Key)> query);

}  // namespace gfx
