#include "tarvelune/graphics/keyboard.hpp"

#include <utility>

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include "internal/sdl_modifiers.hpp"

namespace gfx {
namespace {

std::function<bool(Key)> _held_key_query;

}  // namespace

bool key_held(Key key) {
    if (_held_key_query) return _held_key_query(key);
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    const SDL_Scancode code = SDL_GetScancodeFromKey(key);
    return state != nullptr && code > SDL_SCANCODE_UNKNOWN && code < count && state[code] != 0;
}

Modifiers modifiers_held() { return internal::modifiers_of(static_cast<Uint16>(SDL_GetModState())); }

void set_held_key_query(std::function<bool(Key)> query) { _held_key_query = std::move(query); }

}  // namespace gfx
