// Taking SDL's queued events, typed text, and waiting for input.
#include "tarvelune/graphics/platform.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include "internal/platform_state.hpp"
#include "internal/sdl_events.hpp"

namespace gfx {

using internal::_platform;

void take_events(std::vector<Event>& out) {
    out.clear();
    // The display is read once, then what that queued is taken: SDL_PollEvent reads it again
    // for each event, and while events come faster than they are taken it would never return,
    // and nothing else of the frame would happen. What comes meanwhile waits for the next call.
    SDL_PumpEvents();
    SDL_Event batch[64];
    int taken = 0;
    // A window-system event's message lives until the next take from the queue: each batch is
    // translated before the next is taken.
    while ((taken = SDL_PeepEvents(batch, int(std::size(batch)), SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0) {
        for (int i = 0; i < taken; ++i) internal::translate(batch[i], out);
    }
}

void start_text_input() {
    SDL_StartTextInput();
    _platform.text_input = true;
}

void stop_text_input() {
    SDL_StopTextInput();
    _platform.text_input = false;
}

bool text_input_started() { return _platform.text_input; }

bool wait_for_event(std::uint32_t ms) {
    // With no event given, SDL only looks: the event stays queued. On X11 SDL waits on the
    // display's connection, so an event wakes it at once.
    return SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<std::uint32_t>(ms, INT32_MAX))) != 0;
}

namespace {

int wake_on_event(void*, SDL_Event*) {
    if (_platform.wake_on_event) _platform.wake_on_event();
    return 0;
}

}  // namespace

void on_event_queued(std::function<void()> wake) {
    if (_platform.wake_on_event) SDL_DelEventWatch(wake_on_event, nullptr);
    _platform.wake_on_event = std::move(wake);
    if (_platform.wake_on_event) SDL_AddEventWatch(wake_on_event, nullptr);
}

TimeSource clock_woken_by_input() {
    return {[] { return static_cast<std::uint64_t>(SDL_GetPerformanceCounter()); },
            static_cast<std::uint64_t>(SDL_GetPerformanceFrequency()), wait_for_event};
}

}  // namespace gfx
