/** @file Game controllers: their buttons and axes in the standard layout, by name, and the pads plugged in. */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {

/// One plugged-in pad, for as long as it stays plugged in: a pad pulled out and put back gets a
/// new one. Never negative.
using PadId = std::int32_t;

/// A pad's button, by where it sits on the common layout (a pad of another maker's shape has
/// its own buttons put where these would be: its bottom face button is `a`).
enum class PadButton : std::uint8_t {
    none,            ///< no button: the event is not a button's
    a,               ///< the bottom face button
    b,               ///< the right face button
    x,               ///< the left face button
    y,               ///< the top face button
    back,            ///< the small button left of the centre ("select", "view")
    guide,           ///< the centre button with the maker's logo ("home")
    start,           ///< the small button right of the centre ("menu", "options")
    left_stick,      ///< the left stick pressed in
    right_stick,     ///< the right stick pressed in
    left_shoulder,   ///< the left bumper, above the left trigger
    right_shoulder,  ///< the right bumper, above the right trigger
    dpad_up,         ///< the directional pad's up
    dpad_down,       ///< the directional pad's down
    dpad_left,       ///< the directional pad's left
    dpad_right,      ///< the directional pad's right
    misc,            ///< the one extra button some pads have (share, capture, microphone)
    paddle1,         ///< the first back paddle (upper right, seen from the front)
    paddle2,         ///< the second back paddle (upper left)
    paddle3,         ///< the third back paddle (lower right)
    paddle4,         ///< the fourth back paddle (lower left)
    touchpad,        ///< a touchpad pressed, on pads that have one
};

/// A pad's axis. Sticks go from -32768 to 32767, 0 at rest, x to the right and y downward;
/// triggers from 0 (let go) to 32767 (pressed right down).
enum class PadAxis : std::uint8_t {
    none,           ///< no axis: the event is not an axis's
    left_x,         ///< the left stick, across
    left_y,         ///< the left stick, up (negative) and down (positive)
    right_x,        ///< the right stick, across
    right_y,        ///< the right stick, up (negative) and down (positive)
    left_trigger,   ///< the left trigger
    right_trigger,  ///< the right trigger
};

/// The button's name as written here, "a", "left_shoulder", "dpad_up"...; "none" for none.
std::string_view name_of(PadButton button);

/// The axis's name as written here, "left_x", "right_trigger"...; "none" for none.
std::string_view name_of(PadAxis axis);

/// The button of that name, as name_of() writes it; none for a name that is no button's.
PadButton pad_button_named(std::string_view name);

/// The axis of that name, as name_of() writes it; none for a name that is no axis's.
PadAxis pad_axis_named(std::string_view name);

/// The pads plugged in now, as the events taken so far have them (a pad_added event came, its
/// pad_removed has not), in the order they came.
std::vector<PadId> pads();

/// The pad's name as its maker gives it ("Xbox Wireless Controller"...); empty for a pad that is
/// not plugged in.
std::string pad_name(PadId pad);

/// Whether the button is down now on that pad; false for a pad not plugged in.
bool pad_button_held(PadId pad, PadButton button);

/// Where the axis is now on that pad (see PadAxis); 0 for a pad not plugged in.
std::int16_t pad_axis_value(PadId pad, PadAxis axis);

}  // namespace gfx
