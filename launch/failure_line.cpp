/*
 * Writes a message to stderr, headed by the settings' name.
 */
#include "internal/failure_line.hpp"

#include <cstdio>

namespace launch::internal {

void say(const GameSettings& settings, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", settings.name.c_str(), what.c_str());
}

}  // namespace launch::internal
