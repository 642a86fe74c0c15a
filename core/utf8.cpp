/*
 * Decodes UTF-8 strictly, one code point at a time, and counts characters without validating them.
 */
#include "internal/utf8.hpp"

namespace core::internal::utf8 {

// `pos` must be below text.size(), as the first byte is read unchecked. On failure `pos` and
// `code_point` stay unchanged, so a caller that goes on must advance itself.
bool decode(std::string_view text, std::size_t& pos, char32_t& code_point) noexcept {
    const std::size_t left = text.size() - pos;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[pos + k]); };
    const auto continuation = [&](std::size_t k) { return (byte(k) & 0xC0) == 0x80; };
    const unsigned char b0 = byte(0);
    if (b0 < 0x80) {
        code_point = b0;
        pos += 1;
        return true;
    }
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t lowest = 0;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2, cp = b0 & 0x1F, lowest = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, cp = b0 & 0x0F, lowest = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, cp = b0 & 0x07, lowest = 0x10000;
    } else {
        return false;
    }
    if (left < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
        if (!continuation(k)) return false;
        cp = (cp << 6) | (byte(k) & 0x3F);
    }
    // Refuses overlong forms, surrogates and values past Unicode's end: C0 80 gives 0, below its
    // `lowest` of 0x80.
    if (cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    code_point = cp;
    pos += length;
    return true;
}

// Counts the bytes that are not continuations, so E2 82 AC is one.
std::size_t count_characters(std::string_view text) noexcept {
    std::size_t count = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace core::internal::utf8
