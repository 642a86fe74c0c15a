/** @file The save file's exact text layout: 4-space indentation, pure ASCII, shortest round-trip reals. */
#pragma once

#include <string>

#include "tarvelune/core/json_value.hpp"

namespace core::json {

/// Appends `value` to `out` in the save file's layout: every member and element on its own
/// line, 4 spaces per level, "[]" and "{}" for empty containers, no line end after the last
/// bracket. Throws std::invalid_argument for a string that is not UTF-8 or data nested deeper
/// than MAX_NESTING.
/// `level` is the nesting level the value stands at, for writing it inside an enclosing value.
void write(const Value& value, std::string& out, int level = 0);

/// Appends a line end and the indentation of `level`.
void write_line_break(int level, std::string& out);

/// Appends a real in the shortest form that reads back to the same double, always with a
/// decimal point or an exponent: 100.0, 0.1, 1e+16, 1e-05, NaN, -Infinity.
void write_real(double value, std::string& out);

/// Appends `text` as a quoted JSON string, every character outside printable ASCII escaped.
/// Throws std::invalid_argument when `text` is not UTF-8.
void write_string(std::string_view text, std::string& out);

}  // namespace core::json
