/** @file An input event: the keyboard, the pointer, typed text, game pads and the window's size and close button. */
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "tarvelune/graphics/gamepad.hpp"
#include "tarvelune/graphics/keys.hpp"

namespace gfx {

/// What happened.
enum class EventType {
    close_request,  ///< the window's close button, or the window manager asking the program to quit
    key_press,      ///< a key went down; auto-repeat of a held key never produces one
    other,          ///< anything else (expose, the pointer leaving, a mouse button past the fifth...)
    key_repeat,     ///< a held key's auto-repeat, after its key_press, for screens that want one
    key_release,    ///< a key went up
    mouse_press,    ///< a mouse button went down over the window
    mouse_release,  ///< a mouse button went up
    mouse_motion,   ///< the pointer moved over the window
    mouse_wheel,    ///< the mouse wheel turned, or a touchpad scrolled
    text,           ///< text was typed; only between start_text_input() and stop_text_input()
    focus_gained,   ///< the window got the keyboard focus
    /// The window lost the keyboard focus: the player went to another window. Keys held are let
    /// go (key_held()); a game that pauses then pauses its sound with it (pause_audio()).
    focus_lost,
    pad_added,      ///< a game pad was plugged in (or was already, at start); `pad` is its id from now on
    pad_removed,    ///< a game pad was pulled out; its id means nothing from now on
    pad_press,      ///< a pad's button went down
    pad_release,    ///< a pad's button went up
    pad_axis,       ///< a pad's stick or trigger moved
    /// The window's drawing area changed size: the player or the window manager resized,
    /// maximised, restored or made it full screen. `width` and `height` are the new size, which
    /// the next window surface has.
    window_resized,
};

/// A mouse button.
enum class MouseButton : std::uint8_t {
    none,    ///< no button: the event is not a button's
    left,    ///< the primary button
    middle,  ///< the middle button, or the wheel pressed
    right,   ///< the secondary button
    x1,      ///< the first side button (often "back")
    x2,      ///< the second side button (often "forward")
};

/// One input event. `type` says which of the other fields mean something; the rest keep their
/// defaults. Positions are window pixels from its top-left corner, x to the right, y downward;
/// the pointer may be outside the window while a button is held.
struct Event {
    EventType type = EventType::other;  ///< what happened
    Key key = 0;  ///< the key's symbol, for key_press, key_repeat and key_release; 0 otherwise
    /// For key_press, key_repeat and key_release: the modifiers down and the locks on as the key
    /// went down or up (the modifier key itself included once it is down).
    Modifiers modifiers = mods::none;
    MouseButton button = MouseButton::none;  ///< for mouse_press and mouse_release
    /// For mouse_press and mouse_release: 1 for a single click, 2 for a double click, and so on.
    std::uint8_t clicks = 0;
    int x = 0;  ///< for every mouse_ event: the pointer's position, in window pixels
    int y = 0;  ///< for every mouse_ event: the pointer's position, in window pixels
    int dx = 0;  ///< for mouse_motion: how far the pointer moved since the last one, in pixels
    int dy = 0;  ///< for mouse_motion: how far the pointer moved since the last one, in pixels
    /// For mouse_wheel: steps to the right (negative: to the left).
    std::int16_t wheel_x = 0;
    /// For mouse_wheel: steps up (negative: down), in the sense the player's system gives them,
    /// natural scrolling included.
    std::int16_t wheel_y = 0;
    /// For text: the typed text in UTF-8, ended by a NUL; at most 31 bytes, longer text comes as
    /// several events, never cut inside a character.
    char text[32] = {};
    PadId pad = 0;  ///< for every pad_ event: which pad (see gfx::pads())
    PadButton pad_button = PadButton::none;  ///< for pad_press and pad_release
    PadAxis axis = PadAxis::none;            ///< for pad_axis
    std::int16_t axis_value = 0;             ///< for pad_axis: where it is now (see PadAxis)
    int width = 0;   ///< for window_resized: the new width, in pixels
    int height = 0;  ///< for window_resized: the new height, in pixels

    /// The typed text, for a text event; empty for any other.
    std::string_view typed() const { return {text, std::size_t(std::find(text, text + sizeof text, '\0') - text)}; }

    /// Same event, field for field.
    friend bool operator==(const Event&, const Event&) = default;
};

// Small enough to copy like a number, as a loop over the frame's events does.
static_assert(sizeof(Event) <= 80);

}  // namespace gfx
