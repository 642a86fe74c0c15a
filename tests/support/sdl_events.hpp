/** @file SDL events built as the system would post them, for the tests of what the graphics layer makes of them. */
#pragma once

#include <SDL.h>

namespace support::sdl {

/// What a key event says besides its key: where the key is on the keyboard, the modifiers held
/// and whether it is SDL's auto-repeat (a count above 0).
struct KeyDetails {
    SDL_Scancode place = SDL_SCANCODE_UNKNOWN;
    Uint16 mod = KMOD_NONE;
    Uint8 repeat = 0;
};

/// A key going down (SDL_KEYDOWN) or up (SDL_KEYUP); `symbol` is the key as the layout names it.
SDL_Event key(Uint32 type, SDL_Keycode symbol, KeyDetails details = {});

/// A mouse button going down (SDL_MOUSEBUTTONDOWN) or up (SDL_MOUSEBUTTONUP) at (x, y).
SDL_Event button(Uint32 type, Uint8 which, Sint32 x, Sint32 y, Uint8 clicks = 1);

/// The pointer moved to (x, y), by (xrel, yrel).
SDL_Event motion(Sint32 x, Sint32 y, Sint32 xrel, Sint32 yrel);

/// The wheel turned by (x, y) steps with the pointer at (pointer_x, pointer_y).
SDL_Event wheel(Sint32 x, Sint32 y, Sint32 pointer_x, Sint32 pointer_y, Uint32 direction = SDL_MOUSEWHEEL_NORMAL);

/// Typed text (SDL_TEXTINPUT), cut to what SDL's buffer holds.
SDL_Event typed(const char* text);

/// An event of this type and nothing else.
SDL_Event plain(Uint32 type);

/// A window event (SDL_WINDOWEVENT) of this kind, such as SDL_WINDOWEVENT_CLOSE.
SDL_Event window(Uint8 window_event);

}  // namespace support::sdl
