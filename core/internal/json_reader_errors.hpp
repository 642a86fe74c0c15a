/** @file The wording of the reader's refusals: each cause in words, and where it stands. */
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <rapidjson/error/error.h>

namespace core::json::internal {

/// Why the adapter itself stopped the parse, and where: in its own words, or, for a fault in a
/// number (which the adapter reads in the parser's place), as the parser's own error code.
struct AdapterStop {
    /// From the start of the parsed text; npos for the bracket the parser has just taken.
    std::size_t offset;
    std::variant<std::string, rapidjson::ParseErrorCode> cause;
};

/// A number word other than NaN, Infinity and -Infinity.
std::string not_a_number(std::string_view word);
/// Arrays and objects open more than MAX_NESTING deep.
std::string nested_too_deep();
/// A string whose \u escape leaves half of a surrogate pair.
inline constexpr std::string_view LONE_SURROGATE = "a \\u escape names a lone UTF-16 surrogate";

/// Throws the ParseError that says why the parse of `text` (with a NUL after it) stopped or
/// left some of it unread: raw bytes that are not UTF-8 first, then a NUL (the parser takes one
/// for the end), then the adapter's cause, then the parser's. The parse began `skip` bytes in
/// (past a byte order mark), where the offsets of `parsed` and `stop` are counted from.
[[noreturn]] void explain(std::string_view text, std::size_t skip, const rapidjson::ParseResult& parsed,
                          const std::optional<AdapterStop>& stop);

}  // namespace core::json::internal
