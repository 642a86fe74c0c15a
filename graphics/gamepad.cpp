// Game pads through SDL's game-controller layer, which gives every known pad the same layout.
#include "tarvelune/graphics/gamepad.hpp"

#include <algorithm>
#include <array>
#include <utility>

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include "internal/gamepads.hpp"
#include "internal/platform_state.hpp"

namespace gfx {
namespace {

using internal::_platform;

// In SDL's order, one after none: SDL's button n is ours n + 1.
constexpr std::array<std::pair<PadButton, std::string_view>, 22> BUTTONS{{
    {PadButton::none, "none"},
    {PadButton::a, "a"},
    {PadButton::b, "b"},
    {PadButton::x, "x"},
    {PadButton::y, "y"},
    {PadButton::back, "back"},
    {PadButton::guide, "guide"},
    {PadButton::start, "start"},
    {PadButton::left_stick, "left_stick"},
    {PadButton::right_stick, "right_stick"},
    {PadButton::left_shoulder, "left_shoulder"},
    {PadButton::right_shoulder, "right_shoulder"},
    {PadButton::dpad_up, "dpad_up"},
    {PadButton::dpad_down, "dpad_down"},
    {PadButton::dpad_left, "dpad_left"},
    {PadButton::dpad_right, "dpad_right"},
    {PadButton::misc, "misc"},
    {PadButton::paddle1, "paddle1"},
    {PadButton::paddle2, "paddle2"},
    {PadButton::paddle3, "paddle3"},
    {PadButton::paddle4, "paddle4"},
    {PadButton::touchpad, "touchpad"},
}};
// The casts between the two numberings rest on this shift by one. The first, a middle and the last
// button are pinned, so an SDL whose order differs there fails to compile.
static_assert(int(PadButton::a) == SDL_CONTROLLER_BUTTON_A + 1);
static_assert(int(PadButton::dpad_right) == SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1);
static_assert(int(PadButton::touchpad) == SDL_CONTROLLER_BUTTON_TOUCHPAD + 1);
// A button added by SDL changes its MAX and stops the build here until the enum and the table have
// it too.
static_assert(BUTTONS.size() == SDL_CONTROLLER_BUTTON_MAX + 1);

// Row n must hold the axis whose enum value is n, since name_of() indexes the table instead of
// searching it.
constexpr std::array<std::pair<PadAxis, std::string_view>, 7> AXES{{
    {PadAxis::none, "none"},
    {PadAxis::left_x, "left_x"},
    {PadAxis::left_y, "left_y"},
    {PadAxis::right_x, "right_x"},
    {PadAxis::right_y, "right_y"},
    {PadAxis::left_trigger, "left_trigger"},
    {PadAxis::right_trigger, "right_trigger"},
}};
static_assert(int(PadAxis::left_x) == SDL_CONTROLLER_AXIS_LEFTX + 1);
static_assert(int(PadAxis::right_trigger) == SDL_CONTROLLER_AXIS_TRIGGERRIGHT + 1);
static_assert(AXES.size() == SDL_CONTROLLER_AXIS_MAX + 1);

// SDL's button 0 gives 1, which is a. A number at or past SDL's MAX, such as 255, gives none
// rather than a value outside the enum.
PadButton button_of(Uint8 sdl) { return sdl < SDL_CONTROLLER_BUTTON_MAX ? PadButton(sdl + 1) : PadButton::none; }
PadAxis axis_of(Uint8 sdl) { return sdl < SDL_CONTROLLER_AXIS_MAX ? PadAxis(sdl + 1) : PadAxis::none; }

// The list of pads decides what counts as open, not SDL. SDL finds a controller by its id as soon
// as it is opened, so without the list a pad being added for the first time would look like one
// already there.
SDL_GameController* open_pad(PadId pad) {
    const bool opened = std::find(_platform.pads.begin(), _platform.pads.end(), pad) != _platform.pads.end();
    return opened ? SDL_GameControllerFromInstanceID(pad) : nullptr;
}

}  // namespace

// A value cast from outside the enum reads as "none" instead of running past the table. The view
// points at a string literal, so it stays valid.
std::string_view name_of(PadButton button) {
    const auto index = std::size_t(button);
    return index < BUTTONS.size() ? BUTTONS[index].second : "none";
}

std::string_view name_of(PadAxis axis) {
    const auto index = std::size_t(axis);
    return index < AXES.size() ? AXES[index].second : "none";
}

// The match is exact, case included. An unknown name and "none" give the same result, so a caller
// that must tell them apart has to compare the name itself.
PadButton pad_button_named(std::string_view name) {
    const auto* found = std::find_if(BUTTONS.begin(), BUTTONS.end(), [&](const auto& b) { return b.second == name; });
    return found != BUTTONS.end() ? found->first : PadButton::none;
}

PadAxis pad_axis_named(std::string_view name) {
    const auto* found = std::find_if(AXES.begin(), AXES.end(), [&](const auto& a) { return a.second == name; });
    return found != AXES.end() ? found->first : PadAxis::none;
}

// Returns a copy, so a caller can loop over it while later events add or remove pads.
std::vector<PadId> pads() { return _platform.pads; }

std::string pad_name(PadId pad) {
    SDL_GameController* controller = open_pad(pad);
    const char* name = controller != nullptr ? SDL_GameControllerName(controller) : nullptr;
    // SDL may have no name for an open controller, and a std::string must not be built from a null
    // pointer.
    return name != nullptr ? name : "";
}

bool pad_button_held(PadId pad, PadButton button) {
    SDL_GameController* controller = open_pad(pad);
    // none has to stop here: less one it would be -1, which is no button of SDL's.
    if (controller == nullptr || button == PadButton::none) return false;
    return SDL_GameControllerGetButton(controller, SDL_GameControllerButton(int(button) - 1)) != 0;
}

std::int16_t pad_axis_value(PadId pad, PadAxis axis) {
    SDL_GameController* controller = open_pad(pad);
    if (controller == nullptr || axis == PadAxis::none) return 0;
    // The value is passed on as SDL gives it, with no dead zone applied, so a stick at rest may
    // read slightly off 0.
    return SDL_GameControllerGetAxis(controller, SDL_GameControllerAxis(int(axis) - 1));
}

namespace internal {

// Each call appends exactly one Event, a default one when there is nothing to report, so a caller
// can count on one out for one in. This is also where the list of pads grows and shrinks, which is
// why the queries above follow the events taken so far.
void translate_pad_event(const SDL_Event& event, std::vector<Event>& out) {
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: {
        // SDL tells of a pad by its place in its list, and of what it does by the id it gets
        // when opened: it is opened as it comes, so that its buttons and axes come as events.
        SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
        if (controller == nullptr) {
            out.push_back({});
            return;
        }
        const PadId id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        // The same pad may be told of twice (at start, SDL's scan and its event); opening it
        // again only counted one more reference.
        if (open_pad(id) != nullptr) {
            // Gives back the extra reference, leaving one for each listed pad. Otherwise the
            // single close on removal would not really close it.
            SDL_GameControllerClose(controller);
            out.push_back({});
            return;
        }
        // Listed only after the check above, which would otherwise find the pad it is asking
        // about.
        _platform.pads.push_back(id);
        out.push_back({.type = EventType::pad_added, .pad = id});
        return;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
        // Here SDL's field is already the instance id, unlike in the added event, so it can be
        // looked up directly.
        const PadId id = event.cdevice.which;
        SDL_GameController* controller = open_pad(id);
        // A pad that failed to open, or was never listed, goes without a pad_removed, so removals
        // pair with the additions reported.
        if (controller == nullptr) {
            out.push_back({});
            return;
        }
        // The controller must be looked up before this, because open_pad() returns null once the
        // id is off the list.
        std::erase(_platform.pads, id);
        SDL_GameControllerClose(controller);
        out.push_back({.type = EventType::pad_removed, .pad = id});
        return;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const PadButton button = button_of(event.cbutton.button);
        if (button == PadButton::none) {
            out.push_back({});
            return;
        }
        out.push_back({.type = event.type == SDL_CONTROLLERBUTTONDOWN ? EventType::pad_press : EventType::pad_release,
                       .pad = event.cbutton.which,
                       .pad_button = button});
        return;
    }
    case SDL_CONTROLLERAXISMOTION: {
        const PadAxis axis = axis_of(event.caxis.axis);
        if (axis == PadAxis::none) {
            out.push_back({});
            return;
        }
        out.push_back({.type = EventType::pad_axis, .pad = event.caxis.which, .axis = axis, .axis_value = event.caxis.value});
        return;
    }
    default: out.push_back({}); return;
    }
}

// Drops the one reference held for each pad without reporting any pad_removed. The list is emptied
// afterwards, so a second call does nothing and the queries answer as for pads not plugged in.
void close_pads() {
    for (const PadId pad : _platform.pads) SDL_GameControllerClose(SDL_GameControllerFromInstanceID(pad));
    _platform.pads.clear();
}

}  // namespace internal
}  // namespace gfx
