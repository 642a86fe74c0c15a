/** @file The sound driver's own error lines, kept off stderr while the mixer plays through it.
 * The desktop's version is audio_driver_errors.cpp (ALSA); the web's, web/audio_driver_errors.cpp,
 * plays through the browser, whose driver prints nothing of its own. */
#pragma once

namespace gfx::internal {

/// While `quiet`, the errors the driver SDL's audio runs on prints itself, from whichever thread
/// meets them, go nowhere; otherwise they are the driver's own business again, for whatever else
/// in the process uses it. Call with true once SDL's audio has started, false once it is closed.
void quiet_audio_driver_errors(bool quiet);

}  // namespace gfx::internal
