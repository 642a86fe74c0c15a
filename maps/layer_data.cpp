/*
 * Decodes a tile layer's data into one 32-bit word per cell, from CSV text or from base64 that may
 * be compressed. Both routes pass through check_count(), so what they return has exactly `count`
 * words. The flip bits stay in the words, for cell_of() to split off.
 */
#include "internal/layer_data.hpp"

#include <string>

#include "internal/base64.hpp"
#include "internal/decompress.hpp"
#include "internal/refusal.hpp"

namespace maps::internal {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string cut(std::string_view text) {
    constexpr std::size_t SHOWN = 20;
    return text.size() <= SHOWN ? std::string(text) : std::string(text.substr(0, SHOWN)) + "...";
}

}  // namespace

void check_count(std::size_t got, std::size_t count) {
    if (got > count) throw Refusal("the data has more cells than the " + std::to_string(count) + " of its layer");
    if (got < count)
        throw Refusal("the data has " + std::to_string(got) + (got == 1 ? " cell" : " cells") + " where its layer has " +
                      std::to_string(count));
}

std::vector<std::uint32_t> read_csv(std::string_view text, std::size_t count) {
    std::vector<std::uint32_t> words;
    // A text of n values has at least 2n - 1 characters, so a short text reserves little even when
    // `count` is huge: "1,2,3" has 5 characters and gets room for at most 5 / 2 + 1 = 3.
    words.reserve(std::min(count, text.size() / 2 + 1));
    std::size_t i = 0;
    const auto skip_space = [&] {
        while (i < text.size() && is_space(text[i])) ++i;
    };
    skip_space();
    while (i < text.size()) {
        const std::size_t start = i;
        std::uint64_t value = 0;
        // Stops as soon as the value passes 32 bits, so a long run of digits cannot overflow the
        // 64-bit sum.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && value <= 0xFFFFFFFFu)
            value = value * 10 + std::uint64_t(text[i++] - '0');
        const std::size_t digits_end = i;
        skip_space();
        if (digits_end == start || value > 0xFFFFFFFFu || (i < text.size() && text[i] != ',')) {
            // A missing value, as in "1,,2", has no length, so the message shows at least one
            // character, here the comma.
            std::size_t end = start;
            while (end < text.size() && text[end] != ',' && !is_space(text[end])) ++end;
            throw Refusal("value " + std::to_string(words.size() + 1) + " of the CSV data is \"" +
                          cut(text.substr(start, std::max(end, start + 1) - start)) + "\", not a tile id");
        }
        if (words.size() == count) check_count(count + 1, count);
        words.push_back(std::uint32_t(value));
        if (i < text.size()) ++i;  // the comma
        skip_space();
    }
    check_count(words.size(), count);
    return words;
}

std::vector<std::uint32_t> read_base64(std::string_view text, std::string_view compression, std::size_t count) {
    std::string bytes = decode_base64(text);
    if (!compression.empty()) bytes = decompress(compression, bytes, count * 4);
    if (bytes.size() % 4 != 0 && bytes.size() < count * 4)
        throw Refusal("the data is " + std::to_string(bytes.size()) + " bytes, not a whole number of 4-byte cells");
    // Bytes beyond the layer count as at least one cell more: with a `count` of 100, 401 bytes
    // give 100 + 1 and are refused as too many.
    check_count(bytes.size() / 4 + (bytes.size() > count * 4 ? 1 : 0), count);
    std::vector<std::uint32_t> words(count);
    for (std::size_t k = 0; k < count; ++k) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + 4 * k);
        // Built byte by byte, so the machine's own byte order does not matter: 01 00 00 80 gives
        // 0x80000001, tile 1 flipped horizontally.
        words[k] = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    }
    return words;
}

}  // namespace maps::internal
