// For a standard library without from_chars and to_chars for doubles: the C library's strtod and
// printf, which round correctly, give the same results.
#include "../internal/real_chars.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace core::internal {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::from_chars_result real_from_chars(const char* first, const char* last, double& value) {
    // The extent of the number, as from_chars would take it; strtod alone would also take a '+',
    // blanks, hexadecimal and words.
    const char* at = first;
    if (at != last && *at == '-') ++at;
    bool digits = false;
    bool nonzero = false;
    for (; at != last && is_digit(*at); ++at) digits = true, nonzero |= *at != '0';
    if (at != last && *at == '.') {
        const char* after = at + 1;
        for (; after != last && is_digit(*after); ++after) digits = true, nonzero |= *after != '0';
        if (digits) at = after;
    }
    if (!digits) return {first, std::errc::invalid_argument};
    if (at != last && (*at == 'e' || *at == 'E')) {
        const char* exponent = at + 1;
        if (exponent != last && (*exponent == '+' || *exponent == '-')) ++exponent;
        if (exponent != last && is_digit(*exponent)) {
            while (exponent != last && is_digit(*exponent)) ++exponent;
            at = exponent;
        }
    }
    const std::string text(first, at);
    errno = 0;
    const double read = std::strtod(text.c_str(), nullptr);
    // Past the largest double, or a number that is not zero read as zero.
    if (std::isinf(read) || (read == 0.0 && nonzero)) return {at, std::errc::result_out_of_range};
    value = read;
    return {at, std::errc()};
}

std::to_chars_result real_to_chars_scientific(char* first, char* last, double value) {
    // The fewest digits that read back: printf rounds correctly at each precision, and 17
    // significant digits always read back.
    char buffer[40];
    int length = 0;
    for (int precision = 0; precision <= 16; ++precision) {
        length = std::snprintf(buffer, sizeof buffer, "%.*e", precision, value);
        if (std::strtod(buffer, nullptr) == value) break;
    }
    if (length < 0 || last - first < length) return {last, std::errc::value_too_large};
    std::memcpy(first, buffer, static_cast<std::size_t>(length));
    return {first + length, std::errc()};
}

}  // namespace core::internal
