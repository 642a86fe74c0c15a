// A page has no X server: SDL makes its key events of the browser's, which tell a held key's
// repeats apart themselves, and queues no window-system events to read.
#include "../internal/x_key_releases.hpp"

namespace gfx::internal {

bool is_x_key_event(const SDL_Event&) { return false; }

void note_x_key_event(const SDL_Event&) {}

bool take_press_after_release() { return false; }

void forget_x_keys() {}

}  // namespace gfx::internal
