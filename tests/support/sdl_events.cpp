/*
 * Builds SDL_Event values by hand, so that a test can hand over input with no keyboard, mouse or
 * window behind it. Each function zeroes the whole union and sets the type, and all but the
 * bare-type one then fill the member SDL pairs with that type. What they leave unset, such as the
 * timestamp and the window id, stays 0, and nothing is pushed to SDL's queue.
 */
#include "tests/support/sdl_events.hpp"

#include <cstring>

namespace support::sdl {

SDL_Event key(Uint32 type, SDL_Keycode symbol, KeyDetails details) {
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = details.repeat;
    event.key.keysym.sym = symbol;
    event.key.keysym.scancode = details.place;
    event.key.keysym.mod = details.mod;
    return event;
}

SDL_Event button(Uint32 type, Uint8 which, Sint32 x, Sint32 y, Uint8 clicks) {
    SDL_Event event{};
    event.type = type;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.button = which;
    event.button.clicks = clicks;
    event.button.x = x;
    event.button.y = y;
    return event;
}

SDL_Event motion(Sint32 x, Sint32 y, Sint32 xrel, Sint32 yrel) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    event.motion.xrel = xrel;
    event.motion.yrel = yrel;
    return event;
}

SDL_Event wheel(Sint32 x, Sint32 y, Sint32 pointer_x, Sint32 pointer_y, Uint32 direction) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.x = x;
    event.wheel.y = y;
    event.wheel.preciseX = float(x);
    event.wheel.preciseY = float(y);
    event.wheel.direction = direction;
    event.wheel.mouseX = pointer_x;
    event.wheel.mouseY = pointer_y;
    return event;
}

SDL_Event typed(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // Copies at most 31 of the buffer's 32 bytes, so the last one stays 0 from the zeroed event
    // and ends the text. The cut counts bytes, so it can fall inside a UTF-8 character.
    std::strncpy(event.text.text, text, sizeof event.text.text - 1);
    return event;
}

SDL_Event plain(Uint32 type) {
    SDL_Event event{};
    event.type = type;
    return event;
}

SDL_Event window(Uint8 window_event) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = window_event;
    return event;
}

}  // namespace support::sdl
