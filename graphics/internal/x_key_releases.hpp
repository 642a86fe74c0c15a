/** @file Key releases as the X server tells them, for the presses SDL takes for a held key's
 * auto-repeat. The desktop's version is x_key_releases.cpp; the web's, web/x_key_releases.cpp,
 * has no X server to ask, and the browser's own key events need no such help. */
#pragma once

#include <SDL_events.h>

namespace gfx::internal {

// SDL takes a key's release followed at once by its press (two presses in one millisecond, as a
// program types them) for a held key's auto-repeat: it drops the release and flags the press as
// a repeat. The X server's own key events say what happened: SDL asks it for detectable
// auto-repeat, under which a held key sends presses alone, so a release means the key went up.
// They come through SDL's queue (window-system events), each just before what SDL made of it.

/// Whether `event` is one of the X server's key events, queued by SDL as a window-system event.
bool is_x_key_event(const SDL_Event& event);

/// Notes the X server's key event `event` carries, if it carries one.
void note_x_key_event(const SDL_Event& event);

/// Whether the key press SDL queued after the last X key event noted followed its key's release,
/// whatever SDL flagged it; asked once for each key event SDL queued, which clears the answer.
bool take_press_after_release();

/// Every key taken for up, nothing noted: as at start.
void forget_x_keys();

}  // namespace gfx::internal
