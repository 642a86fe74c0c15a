// The portable reals-to-text, which the web build uses where its standard library has no
// from_chars or to_chars for a double, held to the standard library's own answers here.
#include "core/internal/portable_real_chars.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include <gtest/gtest.h>

namespace {

using core::internal::portable_real_from_chars;
using core::internal::portable_real_to_chars_scientific;

struct Read {
    std::size_t taken;
    std::errc error;
    std::uint64_t bits;  ///< of the value left after the read, compared bit for bit
};

constexpr double UNTOUCHED = 12345.0;  // what a read that fails must leave

Read read_std(std::string_view text) {
    double value = UNTOUCHED;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return {std::size_t(end - text.data()), error, std::bit_cast<std::uint64_t>(value)};
}

Read read_portable(std::string_view text) {
    double value = UNTOUCHED;
    const auto [end, error] = portable_real_from_chars(text.data(), text.data() + text.size(), value);
    return {std::size_t(end - text.data()), error, std::bit_cast<std::uint64_t>(value)};
}

std::string written_std(double value) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    return error == std::errc() ? std::string(buffer, end) : "<error>";
}

std::string written_portable(double value) {
    char buffer[64];
    const auto [end, error] = portable_real_to_chars_scientific(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : "<error>";
}

void expect_same_read(std::string_view text) {
    const Read expected = read_std(text);
    const Read got = read_portable(text);
    EXPECT_EQ(got.taken, expected.taken) << '"' << text << '"';
    EXPECT_EQ(got.error, expected.error) << '"' << text << '"';
    // NaN's payload is the C library's business; that it is a NaN is not.
    if (std::isnan(std::bit_cast<double>(expected.bits)))
        EXPECT_TRUE(std::isnan(std::bit_cast<double>(got.bits))) << '"' << text << '"';
    else
        EXPECT_EQ(got.bits, expected.bits) << '"' << text << "\": " << std::bit_cast<double>(got.bits)
                                           << " for " << std::bit_cast<double>(expected.bits);
}

TEST(PortableRealChars, ReadsHardCasesAsTheStandardLibraryDoes) {
    const char* const cases[] = {
        // Plain, signed and zero.
        "0", "-0", "0.0", "1", "-1", "0.1", "0.30000000000000004", "123456.789",
        // Halfway cases and those whose rounding needs every digit.
        "9007199254740993", "9007199254740992.5", "9007199254740993.0000000000000000001",
        "0.1000000000000000055511151231257827021181583404541015625",
        "0.1000000000000000055511151231257827021181583404541015624",
        "2.2250738585072011e-308", "2.2250738585072012e-308", "1e23", "8.98846567431158e307",
        // The ends of the doubles: the largest, just past it, the smallest normal and subnormal,
        // and below half of that.
        "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308", "-1.8e308",
        "2.2250738585072014e-308", "4.9406564584124654e-324", "2.4703282292062328e-324",
        "2.4703282292062327e-324", "1e-400", "-1e-400", "0e-400", "1e400", "0.000e999999999999",
        // Exponents: signs, leading zeros, huge ones, and ones cut short (not part of the number).
        "1e0", "1E+2", "1e-2", "1e0002", "1.5e+3x", "1e", "1e+", "1e-", "2ex", "1e99999999999999999999",
        "1e-99999999999999999999",
        // Long numbers, and what stops a number.
        "123456789012345678901234567890", "0.00000000000000000000000000000000000000000000001234",
        "1.", "1.x", "-.5", ".5", "5..", "12,5", "1_000", "007", "1 2",
        // Not numbers at all: from_chars takes no '+', blank or hexadecimal.
        "", "-", "+1", " 1", "x", "e5", "0x10", "--1",
        // NaN and Infinity in the words from_chars knows.
        "nan", "NaN", "-nan", "nan(123)", "nan(", "inf", "-inf", "Infinity", "INFINITY", "-Infinity",
        "infinit", "infx",
    };
    for (const char* text : cases) expect_same_read(text);
}

TEST(PortableRealChars, WritesHardCasesAsTheStandardLibraryDoes) {
    const double cases[] = {
        0.0, -0.0, 1.0, -1.0, 0.1, 0.2, 0.3, 1.0 / 3, 2.0 / 3, 100.0, 1e21, 1e22, 1e23, 9.5, 0.5e-5,
        123456.789, 5e-324, 1e-323, 2.2250738585072014e-308, 2.2250738585072009e-308,
        std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(), 9007199254740992.0,
        9007199254740994.0, 1.7976931348623155e308, 4.35, 2.675, 1e-7, 123e-20, 0x1p-1022, 0x1p1023,
        0x1.fffffffffffffp-1, 0x1p53, 0x1p63, 0x1p64,
        // Not finite: written as to_chars writes them.
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
    };
    for (const double value : cases) EXPECT_EQ(written_portable(value), written_std(value)) << value;
    // A NaN's sign is its own business; that it is written as a NaN is not.
    const std::string nan = written_portable(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(nan == "nan" || nan == "-nan") << nan;
}

// Powers of two are where the gap between neighbours changes, and the shortest digits are
// easiest to get wrong.
TEST(PortableRealChars, WritesEveryPowerOfTwoAndItsNeighboursAsTheStandardLibraryDoes) {
    for (int exponent = -1074; exponent <= 1023; ++exponent) {
        const double power = std::ldexp(1.0, exponent);
        for (const double value : {power, std::nextafter(power, 0.0), std::nextafter(power, HUGE_VAL)}) {
            if (!std::isfinite(value)) continue;
            ASSERT_EQ(written_portable(value), written_std(value)) << "2^" << exponent;
        }
    }
}

TEST(PortableRealChars, RoundTripsRandomDoublesAsTheStandardLibraryDoes) {
    std::mt19937_64 random(20270101);
    for (int i = 0; i < 100000; ++i) {
        const double value = std::bit_cast<double>(random());
        if (!std::isfinite(value)) continue;
        const std::string text = written_std(value);
        ASSERT_EQ(written_portable(value), text);
        const Read read = read_portable(text);
        ASSERT_EQ(read.error, std::errc()) << text;
        ASSERT_EQ(read.taken, text.size()) << text;
        ASSERT_EQ(read.bits, std::bit_cast<std::uint64_t>(value)) << text;
        // And the same text with more digits than a double holds, as another program may write.
        char long_text[64];
        std::snprintf(long_text, sizeof long_text, "%.25e", value);
        ASSERT_EQ(read_portable(long_text).bits, read_std(long_text).bits) << long_text;
    }
}

TEST(PortableRealChars, SaysWhenTheTextDoesNotFit) {
    char small[4];
    EXPECT_EQ(portable_real_to_chars_scientific(small, small + sizeof small, 0.1).ec, std::errc::value_too_large);
    char exact[5];  // "1e-01" fits exactly
    const auto [end, error] = portable_real_to_chars_scientific(exact, exact + sizeof exact, 0.1);
    EXPECT_EQ(error, std::errc());
    EXPECT_EQ(std::string(exact, end), "1e-01");
}

}  // namespace
