#include "internal/sdl_events.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include "internal/gamepads.hpp"
#include "internal/platform_state.hpp"
#include "internal/sdl_modifiers.hpp"
#include "internal/x_key_releases.hpp"

namespace gfx::internal {
namespace {

Event key_event(const SDL_KeyboardEvent& key) {
    // Taken for every key event, so that it never outlives the press it was noted for.
    const bool after_release = take_press_after_release();
    const bool press = key.repeat == 0 || after_release;
    const EventType type = key.type == SDL_KEYUP ? EventType::key_release
                           : press               ? EventType::key_press
                                                 : EventType::key_repeat;
    return {.type = type, .key = key.keysym.sym, .modifiers = modifiers_of(key.keysym.mod)};
}

MouseButton button_of(Uint8 sdl) {
    switch (sdl) {
    case SDL_BUTTON_LEFT: return MouseButton::left;
    case SDL_BUTTON_MIDDLE: return MouseButton::middle;
    case SDL_BUTTON_RIGHT: return MouseButton::right;
    case SDL_BUTTON_X1: return MouseButton::x1;
    case SDL_BUTTON_X2: return MouseButton::x2;
    default: return MouseButton::none;
    }
}

Event button_event(const SDL_MouseButtonEvent& button) {
    const MouseButton which = button_of(button.button);
    // Buttons past the fifth have no name a game could ask for.
    if (which == MouseButton::none) return {};
    return {.type = button.type == SDL_MOUSEBUTTONDOWN ? EventType::mouse_press : EventType::mouse_release,
            .button = which,
            .clicks = button.clicks,
            .x = button.x,
            .y = button.y};
}

Event wheel_event(const SDL_MouseWheelEvent& wheel) {
    // A step is a notch of the wheel: one event never brings more than a few.
    const auto steps = [](Sint32 n) { return static_cast<std::int16_t>(std::clamp<Sint32>(n, INT16_MIN, INT16_MAX)); };
    Event event{.type = EventType::mouse_wheel, .wheel_x = steps(wheel.x), .wheel_y = steps(wheel.y)};
#if SDL_VERSION_ATLEAST(2, 26, 0)
    event.x = wheel.mouseX;
    event.y = wheel.mouseY;
#else
    // Older SDL does not say where the pointer was; where it is now is the nearest there is.
    SDL_GetMouseState(&event.x, &event.y);
#endif
    return event;
}

Event text_event(const SDL_TextInputEvent& text) {
    Event event{.type = EventType::text};
    static_assert(sizeof event.text >= sizeof text.text);
    // SDL ends the text with a NUL inside its buffer; the copy keeps the rest of ours zero.
    std::memcpy(event.text, text.text, ::strnlen(text.text, sizeof text.text - 1));
    return event;
}

}  // namespace

void translate(const SDL_Event& event, std::vector<Event>& out) {
    switch (event.type) {
    case SDL_QUIT: out.push_back({EventType::close_request, 0}); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: out.push_back(key_event(event.key)); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: out.push_back(button_event(event.button)); break;
    case SDL_MOUSEMOTION:
        out.push_back({.type = EventType::mouse_motion,
                       .x = event.motion.x,
                       .y = event.motion.y,
                       .dx = event.motion.xrel,
                       .dy = event.motion.yrel});
        break;
    case SDL_MOUSEWHEEL: out.push_back(wheel_event(event.wheel)); break;
    case SDL_TEXTINPUT:
        // SDL composes text from the start, unasked; it is handed on only when wanted.
        out.push_back(_platform.text_input ? text_event(event.text) : Event{});
        break;
    case SDL_WINDOWEVENT:
        // Without a compositor the server keeps no copy of a window's pixels: what was
        // covered or hidden must be presented again, though nothing was drawn since.
        switch (event.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: _platform.present_wanted = true; break;
        default: break;
        }
        // SDL says a new size twice when the window manager or the player made it (RESIZED, then
        // SIZE_CHANGED), once when the program did: SIZE_CHANGED alone is handed over.
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            out.push_back({.type = EventType::window_resized, .width = event.window.data1, .height = event.window.data2});
            break;
        }
        // The window's close button also arrives as a window event; with one window SDL
        // follows it with SDL_QUIT, so only that one asks to close.
        out.push_back({event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ? EventType::focus_gained
                       : event.window.event == SDL_WINDOWEVENT_FOCUS_LOST ? EventType::focus_lost
                                                                          : EventType::other,
                       0});
        break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION: translate_pad_event(event, out); break;
    case SDL_SYSWMEVENT:
        // Only read for the key events SDL makes of it: a screen has nothing to do with it.
        note_x_key_event(event);
        break;
    default: out.push_back({EventType::other, 0}); break;
    }
}

}  // namespace gfx::internal
