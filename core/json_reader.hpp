/** @file Reading JSON text into json::Value: exact numbers, NaN and the infinities, clear errors. */
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/json_value.hpp"

namespace core::json {

/// Why a text is not acceptable JSON, and where: what() reads "line 3, column 14: expected ',' or '}'".
class ParseError : public std::runtime_error {
public:
    ParseError(std::size_t line, std::size_t column, const std::string& cause);

    std::size_t line;    ///< from 1
    std::size_t column;  ///< from 1, in characters
};

/// Parses one JSON value, the whole of `text` (a UTF-8 byte order mark at the start is skipped).
/// Besides standard JSON it takes the words NaN, Infinity and -Infinity as reals. Integers keep
/// all their digits; a real beyond the doubles reads as ±Infinity, one below them as ±0.0.
/// Throws ParseError for anything else: bad syntax, invalid UTF-8, a NUL byte, a lone
/// surrogate escape, content after the value, or nesting deeper than MAX_NESTING.
Value parse(std::string_view text);

}  // namespace core::json
