// The C library's strtod and printf round correctly, so they give from_chars' and to_chars'
// results once the text is cut to what those would take.
#include "internal/portable_real_chars.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace core::internal {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Whether the text at `at` starts with `word` (lower case), in any case.
bool starts_with_word(const char* at, const char* last, std::string_view word) {
    if (last - at < std::ptrdiff_t(word.size())) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (lower(at[i]) != word[i]) return false;
    return true;
}

// The words from_chars reads as reals: inf, infinity, nan and nan(letters, digits, _), in any
// case, after the sign; nullptr when `at` holds none of them.
const char* after_word(const char* at, const char* last, double& read) {
    if (starts_with_word(at, last, "inf")) {
        read = HUGE_VAL;
        return at + (starts_with_word(at + 3, last, "inity") ? 8 : 3);
    }
    if (!starts_with_word(at, last, "nan")) return nullptr;
    read = std::numeric_limits<double>::quiet_NaN();
    const char* after = at + 3;
    if (after == last || *after != '(') return after;
    const char* close = after + 1;
    while (close != last && (is_digit(*close) || (lower(*close) >= 'a' && lower(*close) <= 'z') || *close == '_')) ++close;
    return close != last && *close == ')' ? close + 1 : after;
}

// `text`, "[-]d[.ddd]e±XX", with its last digit one more (+1) or one less (-1), carried as far
// as it goes; "" where the first digit would change its count (10.0 or 0.9).
std::string next_digits(std::string text, int step) {
    const std::size_t e = text.find('e');
    std::size_t i = e;
    while (i-- > 0) {
        char& c = text[i];
        if (c == '.') continue;
        if (c == '-') return "";
        if (step > 0 && c != '9') return ++c, text;
        if (step < 0 && c != '0') {
            --c;
            // 1.000 less one is 0.999: a digit fewer before the point.
            return text[text[0] == '-' ? 1 : 0] == '0' ? "" : text;
        }
        c = step > 0 ? '0' : '9';
    }
    return "";
}

// Whether `a` is nearer `value` than `b`: the longer type holds both differences exactly enough
// to tell them apart.
bool nearer(const std::string& a, const std::string& b, double value) {
    const long double v = value;
    return std::fabs(std::strtold(a.c_str(), nullptr) - v) < std::fabs(std::strtold(b.c_str(), nullptr) - v);
}

}  // namespace

std::from_chars_result portable_real_from_chars(const char* first, const char* last, double& value) {
    // The extent of the number, as from_chars would take it; strtod alone would also take a '+',
    // blanks, hexadecimal and words.
    const char* at = first;
    const bool negative = at != last && *at == '-';
    if (negative) ++at;
    double word = 0.0;
    if (const char* end = after_word(at, last, word)) {
        value = negative ? -word : word;
        return {end, std::errc()};
    }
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

std::to_chars_result portable_real_to_chars_scientific(char* first, char* last, double value) {
    // The fewest digits that read back. printf rounds correctly at each precision, and 17
    // significant digits always read back; but where the gap to the next double up is twice
    // the gap down (a power of two), the digits rounded correctly may miss the value while
    // their neighbour a unit above or below still reads back, so those are tried too, and the
    // nearer kept.
    const auto reads_back = [value](const std::string& text) {
        return !text.empty() && std::strtod(text.c_str(), nullptr) == value;
    };
    std::string chosen;
    char buffer[40];
    for (int precision = 0; precision <= 16 && chosen.empty(); ++precision) {
        const int length = std::snprintf(buffer, sizeof buffer, "%.*e", precision, value);
        if (length < 0) return {last, std::errc::value_too_large};
        const std::string rounded(buffer, std::size_t(length));
        if (reads_back(rounded) || !std::isfinite(value)) {
            chosen = rounded;
            break;
        }
        const std::string up = next_digits(rounded, +1), down = next_digits(rounded, -1);
        if (reads_back(up) && reads_back(down)) chosen = nearer(up, down, value) ? up : down;
        else if (reads_back(up)) chosen = up;
        else if (reads_back(down)) chosen = down;
    }
    if (chosen.empty()) {
        const int length = std::snprintf(buffer, sizeof buffer, "%.16e", value);
        chosen.assign(buffer, std::size_t(std::max(length, 0)));
    }
    if (last - first < std::ptrdiff_t(chosen.size())) return {last, std::errc::value_too_large};
    std::memcpy(first, chosen.data(), chosen.size());
    return {first + chosen.size(), std::errc()};
}

}  // namespace core::internal
