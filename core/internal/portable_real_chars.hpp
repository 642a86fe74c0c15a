/** @file The portable version of real_chars.hpp, through the C library's strtod and snprintf,
 * for a standard library without from_chars and to_chars for doubles. Built everywhere, so that
 * the desktop's tests hold it to the standard library's answers. */
#pragma once

#include <charconv>

namespace core::internal {

/// As core::real_from_chars.
std::from_chars_result portable_real_from_chars(const char* first, const char* last, double& value);

/// As core::real_to_chars_scientific.
std::to_chars_result portable_real_to_chars_scientific(char* first, char* last, double value);

}  // namespace core::internal
