/** @file SDL's modifier bits in the engine's terms, for key events and the keyboard alike. */
#pragma once

#include <SDL_keyboard.h>

#include "tarvelune/graphics/keys.hpp"

namespace gfx::internal {

inline Modifiers modifiers_of(Uint16 sdl) {
    Modifiers held = mods::none;
    if (sdl & KMOD_SHIFT) held |= mods::shift;
    if (sdl & KMOD_CTRL) held |= mods::ctrl;
    if (sdl & KMOD_ALT) held |= mods::alt;
    if (sdl & KMOD_GUI) held |= mods::super;
    if (sdl & KMOD_CAPS) held |= mods::caps_lock;
    if (sdl & KMOD_NUM) held |= mods::num_lock;
    return held;
}

}  // namespace gfx::internal
