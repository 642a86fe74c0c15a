/** @file The pads plugged in, opened as SDL's game controllers, and their events in the engine's terms. */
#pragma once

#include <vector>

#include <SDL_events.h>

#include "tarvelune/graphics/event.hpp"

namespace gfx::internal {

/// Adds to `out` what a screen is to make of one of SDL's game-controller events, opening a pad
/// as it comes and closing it as it goes.
void translate_pad_event(const SDL_Event& event, std::vector<Event>& out);

/// Closes every pad still open; before SDL shuts down.
void close_pads();

}  // namespace gfx::internal
