// A page plays through the browser's audio, which prints nothing of its own.
#include "../internal/audio_driver_errors.hpp"

namespace gfx::internal {

void quiet_audio_driver_errors(bool) {}

}  // namespace gfx::internal
