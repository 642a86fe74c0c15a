/*
 * Reads variables through getenv, turning its null for an unset name into an empty string.
 */
#include "tarvelune/system/environment.hpp"

#include <cstdlib>

namespace sys {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace sys
