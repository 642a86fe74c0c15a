#include "tarvelune/graphics/pointer.hpp"

#include <utility>

#define SDL_MAIN_HANDLED
#include <SDL.h>

namespace gfx {
namespace {

std::function<std::optional<PointerPosition>()> _pointer_query;

}  // namespace

std::optional<PointerPosition> pointer_position() {
    if (_pointer_query) return _pointer_query();
    // SDL keeps the pointer's window and place from the events it has taken; with no window
    // under the pointer (or no video at all) there is no place to give.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_GetMouseFocus() == nullptr) return std::nullopt;
    PointerPosition at;
    SDL_GetMouseState(&at.x, &at.y);
    return at;
}

void set_pointer_query(std::function<std::optional<PointerPosition>()> query) { _pointer_query = std::move(query); }

}  // namespace gfx
