/*
 * Defines the one global PlatformState object, _platform, with static storage duration.
 */
#include "internal/platform_state.hpp"

namespace gfx::internal {

PlatformState _platform;

}  // namespace gfx::internal
