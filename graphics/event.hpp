/** @file An input event, as much of it as the program looks at. */
#pragma once

#include "tarvelune/graphics/keys.hpp"

namespace gfx {

/// What happened.
enum class EventType {
    close_request,  ///< the window's close button, or the window manager asking the program to quit
    key_press,      ///< a key went down; auto-repeat of a held key never produces one
    other,          ///< anything else (mouse, focus, expose, key release...)
};

/// One input event.
struct Event {
    EventType type = EventType::other;  ///< what happened
    Key key = 0;  ///< the key's symbol, for a key press; 0 otherwise
};

}  // namespace gfx
