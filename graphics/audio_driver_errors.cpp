#include "internal/audio_driver_errors.hpp"

#include <cstdarg>  // before ALSA's header, which uses va_list unincluded
#include <cstring>

#include <alsa/error.h>

#include <SDL.h>

namespace gfx::internal {
namespace {

bool _alsa_quiet = false;  ///< ALSA's error handler is ours

void ignore_alsa(const char*, int, const char*, int, const char*, ...) {}

bool on_alsa() {
    const char* driver = SDL_GetCurrentAudioDriver();
    return driver != nullptr && std::strcmp(driver, "alsa") == 0;
}

}  // namespace

// ALSA prints its errors on stderr itself: while the device opens, and later from SDL's audio
// thread (an underrun on a loaded machine is a line each time).
void quiet_audio_driver_errors(bool quiet) {
    if (quiet && !on_alsa()) return;
    if (quiet == _alsa_quiet) return;
    snd_lib_error_set_handler(quiet ? ignore_alsa : nullptr);
    _alsa_quiet = quiet;
}

}  // namespace gfx::internal
