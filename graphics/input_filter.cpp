#include "internal/input_filter.hpp"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include "internal/platform_state.hpp"
#include "internal/x_key_releases.hpp"

namespace gfx::internal {
namespace {

// Follows a button held out of the window, as SDL no longer grabs the pointer at each press
// (see leave_the_pointer_ungrabbed()): the pointer is grabbed only once it has left with a button
// down, and let go with the last button, so a click in the window costs the display nothing.
void follow_held_button(const SDL_Event& event) {
    const bool held = SDL_GetMouseState(nullptr, nullptr) != 0;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_LEAVE && held &&
        !_platform.pointer_captured) {
        _platform.pointer_captured = SDL_CaptureMouse(SDL_TRUE) == 0;
    } else if (event.type == SDL_MOUSEBUTTONUP && !held && _platform.pointer_captured) {
        SDL_CaptureMouse(SDL_FALSE);
        _platform.pointer_captured = false;
    }
}

// Sees each event as SDL makes it, before it is queued. The display's events are made on the
// game's thread, where SDL's mouse state is that of the event; a close request may come from
// the thread that hands signals over, and passes untouched.
int SDLCALL filter_event(void*, SDL_Event* event) {
    if (event->type == SDL_SYSWMEVENT) return is_x_key_event(*event);  // the rest is not read
    if (event->type == SDL_WINDOWEVENT || event->type == SDL_MOUSEBUTTONUP) follow_held_button(*event);
    return 1;
}

}  // namespace

void leave_the_pointer_ungrabbed() { SDL_SetHintWithPriority(SDL_HINT_MOUSE_AUTO_CAPTURE, "0", SDL_HINT_OVERRIDE); }

void start_input_filter() {
    _platform.pointer_captured = false;
    forget_x_keys();
    SDL_SetEventFilter(filter_event, nullptr);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

}  // namespace gfx::internal
