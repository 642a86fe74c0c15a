/** @file The process's environment variables, read as text. */
#pragma once

#include <string>

namespace sys {

/// The value of the environment variable `name`; empty when it is unset (or set empty).
std::string environment(const char* name);

}  // namespace sys
