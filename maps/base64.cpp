/*
 * Decodes base64 text to bytes, looking characters up in a table built at compile time and
 * gathering their 6-bit values into groups of four, three bytes each. Whitespace is skipped
 * anywhere, and malformed text throws Refusal. Padding may be left out, but when present it must
 * exactly fill the last group.
 */
#include "internal/base64.hpp"

#include <array>
#include <cstdint>

#include "internal/refusal.hpp"

namespace maps::internal {
namespace {

constexpr std::uint8_t NOT_BASE64 = 0xFF;

constexpr std::array<std::uint8_t, 256> make_table() {
    std::array<std::uint8_t, 256> table{};
    table.fill(NOT_BASE64);
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i) table[static_cast<unsigned char>(alphabet[i])] = std::uint8_t(i);
    return table;
}

constexpr std::array<std::uint8_t, 256> VALUES = make_table();

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string shown(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) return std::string("'") + c + "'";
    static constexpr char HEX[] = "0123456789abcdef";
    return std::string("byte 0x") + HEX[byte >> 4] + HEX[byte & 15];
}

}  // namespace

std::string decode_base64(std::string_view text) {
    // Written by index into room for the most the text can hold, then cut to what it held.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    std::size_t length = 0;
    std::uint32_t group = 0;
    int in_group = 0;
    std::size_t padding = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (is_space(c)) continue;
        if (c == '=') {
            // Only counted here: a later value throws, and the total is checked after the loop.
            ++padding;
            continue;
        }
        const std::uint8_t value = VALUES[static_cast<unsigned char>(c)];
        if (value == NOT_BASE64) throw Refusal("the base64 data holds " + shown(c) + ", which is not base64");
        if (padding > 0) throw Refusal("the base64 data goes on after its padding '='");
        group = group << 6 | value;
        if (++in_group == 4) {
            out[length++] = char(group >> 16 & 0xFF);
            out[length++] = char(group >> 8 & 0xFF);
            out[length++] = char(group & 0xFF);
            group = 0;
            in_group = 0;
        }
    }
    // One leftover character carries 6 bits, too few for a byte.
    if (in_group == 1) throw Refusal("the base64 data ends in the middle of a byte");
    // "QQ" and "QQ==" pass; "QQ=" gives 2 + 1 and is refused.
    if (padding > 0 && (in_group == 0 || in_group + padding != 4))
        throw Refusal("the base64 data has the wrong padding at its end");
    if (in_group == 2) {
        // 12 bits are held: the top 8 make the byte and the low 4 are dropped. "QQ" gives 16 << 6
        // | 16 = 1040, and 1040 >> 4 = 65, 'A'.
        out[length++] = char(group >> 4 & 0xFF);
    } else if (in_group == 3) {
        // 18 bits are held: two bytes, with the low 2 bits dropped.
        out[length++] = char(group >> 10 & 0xFF);
        out[length++] = char(group >> 2 & 0xFF);
    }
    out.resize(length);
    return out;
}

}  // namespace maps::internal
