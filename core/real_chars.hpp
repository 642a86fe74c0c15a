/** @file Reals to and from text exactly, on every system the engine is built for: std::from_chars
 * and std::to_chars for a double where the standard library has them, the engine's portable
 * version of both where it does not (emscripten's libc++); the build chooses. */
#pragma once

#include <charconv>

namespace core {

/// As std::from_chars(first, last, value) in the general format: the longest number at `first`
/// ([-]digits[.digits][e[±]digits]), rounded once to the nearest double. A number beyond the
/// doubles, or too small to be anything but 0, gives std::errc::result_out_of_range and leaves
/// `value` as it was.
std::from_chars_result real_from_chars(const char* first, const char* last, double& value);

/// As std::to_chars(first, last, value, std::chars_format::scientific) for a finite value: the
/// fewest digits that read back as `value`, as "[-]d[.ddd]e±XX".
std::to_chars_result real_to_chars_scientific(char* first, char* last, double value);

}  // namespace core
