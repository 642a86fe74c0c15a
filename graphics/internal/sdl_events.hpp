/** @file SDL's events in the engine's terms. */
#pragma once

#include <vector>

#include <SDL_events.h>

#include "tarvelune/graphics/event.hpp"

namespace gfx::internal {

/// Adds to `out` what a screen is to make of one of SDL's events, and notes what the graphics
/// layer itself learns from it: the X server's key events, and the window events that ask for
/// the picture to be shown again.
void translate(const SDL_Event& event, std::vector<Event>& out);

}  // namespace gfx::internal
