/*
 * Tracks from the raw X key events whether each key was last released, which tells a fresh press
 * from another press of a key still held. The verdict covers the latest key event noted, and
 * taking it clears it.
 */
#include "internal/x_key_releases.hpp"

#include <X11/Xlib.h>

#include <SDL_syswm.h>

#include "internal/platform_state.hpp"

namespace gfx::internal {
namespace {

// The X server's key event that SDL queued as a window-system event; nullptr for any other.
const XKeyEvent* x_key_of(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return nullptr;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    return x.type == KeyPress || x.type == KeyRelease ? &x.xkey : nullptr;
}

}  // namespace

bool is_x_key_event(const SDL_Event& event) { return x_key_of(event) != nullptr; }

void note_x_key_event(const SDL_Event& event) {
    const XKeyEvent* key = x_key_of(event);
    if (key == nullptr) return;
    bool& up = _platform.x_key_up[key->keycode % _platform.x_key_up.size()];
    // Must read `up` before the next line overwrites it: after forget_x_keys(), press, press,
    // release, press gives true, false, false, true.
    _platform.x_press_after_release = key->type == KeyPress && up;
    up = key->type == KeyRelease;
}

bool take_press_after_release() {
    const bool after_release = _platform.x_press_after_release;
    _platform.x_press_after_release = false;
    return after_release;
}

void forget_x_keys() {
    _platform.x_key_up.fill(true);
    _platform.x_press_after_release = false;
}

}  // namespace gfx::internal
