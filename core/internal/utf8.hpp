/** @file Strict UTF-8, one character at a time. */
#pragma once

#include <cstddef>
#include <string_view>

namespace core::internal::utf8 {

/// Decodes the character that starts at `pos` and moves `pos` past it. Returns false, leaving
/// `pos` alone, when no valid character starts there: overlong forms, surrogates and code
/// points above U+10FFFF are not UTF-8.
bool decode(std::string_view text, std::size_t& pos, char32_t& code_point) noexcept;

/// Characters (not bytes) in valid UTF-8 text; a stray byte counts as one.
std::size_t count_characters(std::string_view text) noexcept;

}  // namespace core::internal::utf8
