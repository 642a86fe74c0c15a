/** @file Reading JSON text into json::Value: exact numbers, NaN and the infinities, clear errors. */
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tarvelune/core/json_value.hpp"

namespace core::json {

/// Why a text is not acceptable JSON, and where: what() reads "line 3, column 14: expected ',' or '}'".
class ParseError : public std::runtime_error {
public:
    /// `cause` at `line` and `column`, both counted from 1.
    ParseError(std::size_t line, std::size_t column, const std::string& cause);

    std::size_t line;    ///< from 1
    std::size_t column;  ///< from 1, in characters
};

/// Takes the value of one top-level member as it is read, in place of the tree, which holds
/// null there: for a member too large to be worth building into Values first. Events arrive
/// in text order; nesting and strings have already been checked.
class MemberSink {
public:
    virtual ~MemberSink() = default;
    virtual void begin() = 0;                ///< the member's value starts (again, for a repeated key)
    virtual void scalar(Value&& value) = 0;  ///< null, a boolean, a number or a string
    /// An integer, as its decimal text; by default handed on to scalar().
    virtual void integer(std::string_view digits) { scalar(Value::integer(std::string(digits))); }
    virtual void start_array() = 0;            ///< an array opens
    virtual void end_array() = 0;              ///< the innermost array closes
    virtual void start_object() = 0;           ///< an object opens
    virtual void key(std::string_view key) = 0;  ///< the next member's key, in the open object
    virtual void end_object() = 0;             ///< the innermost object closes
};

/// Parses one JSON value, the whole of `text` (a UTF-8 byte order mark at the start is skipped).
/// Besides standard JSON it takes the words NaN, Infinity and -Infinity as reals. Integers keep
/// all their digits; a real beyond the doubles reads as ±Infinity, one below them as ±0.0.
/// Throws ParseError for anything else: bad syntax, invalid UTF-8, a NUL byte, a lone
/// surrogate escape, content after the value, or nesting deeper than MAX_NESTING.
/// When `sink` is given and the value is an object, the value of each member called `sink_key`
/// goes to `sink` instead.
Value parse(std::string_view text, std::string_view sink_key = {}, MemberSink* sink = nullptr);

/// parse() without a copy of the text, for a caller that owns it and can read it again:
/// `text` is used up either way. Nothing when the text is refused or needs more care than one
/// pass (numbers beyond the parser's range); parse() on the original then says why or copes.
std::optional<Value> try_parse_in_place(std::string& text, std::string_view sink_key = {},
                                        MemberSink* sink = nullptr);

}  // namespace core::json
