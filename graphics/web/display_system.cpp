// The web's display is the page's canvas: there is one, always there, and nothing under SDL
// prints or fails in ways of its own.
#include "../internal/display_system.hpp"

#include <string>

#include <SDL.h>

#include "tarvelune/graphics/platform.hpp"

namespace gfx::internal {

void start_video(std::uint32_t subsystems) {
    if (SDL_Init(subsystems) != 0) throw Error(std::string("the page cannot show the game: ") + SDL_GetError());
}

std::string why_no_surface_in_layout(SDL_Window*) { return std::string("cannot make its surface: ") + SDL_GetError(); }

void watch_game_window(SDL_Window*) {}

}  // namespace gfx::internal
