/** @file Events printed by their fields, for the tests' failure messages. */
#pragma once

#include <ostream>

#include "tarvelune/graphics/event.hpp"

namespace gfx {

// There is no default branch, so compilers that check switches over enums can warn when a new
// event type has no name here.
inline const char* name_of(EventType type) {
    switch (type) {
    case EventType::close_request: return "close_request";
    case EventType::key_press: return "key_press";
    case EventType::other: return "other";
    case EventType::key_repeat: return "key_repeat";
    case EventType::key_release: return "key_release";
    case EventType::mouse_press: return "mouse_press";
    case EventType::mouse_release: return "mouse_release";
    case EventType::mouse_motion: return "mouse_motion";
    case EventType::mouse_wheel: return "mouse_wheel";
    case EventType::text: return "text";
    case EventType::focus_gained: return "focus_gained";
    case EventType::focus_lost: return "focus_lost";
    case EventType::pad_added: return "pad_added";
    case EventType::pad_removed: return "pad_removed";
    case EventType::pad_press: return "pad_press";
    case EventType::pad_release: return "pad_release";
    case EventType::pad_axis: return "pad_axis";
    case EventType::window_resized: return "window_resized";
    }
    // Reached only by a value that matches none of the enumerators above, such as one cast from a
    // stray integer.
    return "?";
}

// Found by googletest through the argument's namespace. Only the fields that are not at their
// default are shown.
inline void PrintTo(const Event& e, std::ostream* out) {
    *out << name_of(e.type) << '(';
    // Comparing with a default-constructed event keeps the printer in step with the defaults. An
    // event that changes nothing but its type prints as "focus_lost( )".
    const Event plain;
    if (e.key != plain.key) *out << " key=" << e.key;
    if (e.modifiers != plain.modifiers) *out << " modifiers=" << e.modifiers;
    // The cast makes sure a number is printed, as a stream would show a byte-sized integer as a
    // character.
    if (e.button != plain.button) *out << " button=" << int(e.button);
    if (e.clicks != plain.clicks) *out << " clicks=" << int(e.clicks);
    // Coordinates go in pairs: if either one differs from its default, both are printed.
    if (e.x != plain.x || e.y != plain.y) *out << " at=" << e.x << ',' << e.y;
    if (e.dx != plain.dx || e.dy != plain.dy) *out << " moved=" << e.dx << ',' << e.dy;
    if (e.wheel_x != plain.wheel_x || e.wheel_y != plain.wheel_y) *out << " wheel=" << e.wheel_x << ',' << e.wheel_y;
    // Tested for being empty instead of against `plain`, so text appears only when there is some.
    if (!e.typed().empty()) *out << " text=\"" << e.typed() << '"';
    if (e.pad != plain.pad) *out << " pad=" << e.pad;
    if (e.pad_button != plain.pad_button) *out << " pad_button=" << name_of(e.pad_button);
    // The value is printed with its axis, and it is the axis alone that decides whether both
    // appear.
    if (e.axis != plain.axis) *out << " axis=" << name_of(e.axis) << '=' << e.axis_value;
    if (e.width != plain.width || e.height != plain.height) *out << " size=" << e.width << 'x' << e.height;
    *out << " )";
}

}  // namespace gfx
