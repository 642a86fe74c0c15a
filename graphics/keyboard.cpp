// The keyboard as it is now, rather than as its events told it.
#include "tarvelune/graphics/keyboard.hpp"

#include <utility>

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include "internal/platform_state.hpp"
#include "internal/sdl_modifiers.hpp"

namespace gfx {

using internal::_platform;

bool key_held(Key key) {
    if (_platform.held_key_query) return _platform.held_key_query(key);
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    const SDL_Scancode code = SDL_GetScancodeFromKey(key);
    return state != nullptr && code > SDL_SCANCODE_UNKNOWN && code < count && state[code] != 0;
}

Modifiers modifiers_held() { return internal::modifiers_of(static_cast<Uint16>(SDL_GetModState())); }

void set_held_key_query(std::function<bool(Key)> query) { _platform.held_key_query = std::move(query); }

}  // namespace gfx
