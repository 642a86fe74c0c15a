#include "tarvelune/core/json_reader.hpp"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

using core::json::Array;
using core::json::Kind;
using core::json::Object;
using core::json::Value;

const double inf = std::numeric_limits<double>::infinity();

TEST(JsonReader, NumbersKeepTheirKindAndExactValue) {
    const std::string four_hundred_digits = "1" + std::string(399, '7');
    const struct {
        std::string text;
        Value expected;
    } cases[] = {
        {"90", Value(90)},
        {"90.0", Value(90.0)},
        {"-0", Value::integer("-0")},
        {"-0.0", Value(-0.0)},
        {"1E2", Value(100.0)},
        {"123456789012345678901234567890", Value::integer("123456789012345678901234567890")},
        {four_hundred_digits, Value::integer(four_hundred_digits)},  // past the parser's own limit
        {"0.30000000000000004", Value(0.1 + 0.2)},
        {"2.2250738585072011e-308", Value(2.2250738585072011e-308)},
        {"5e-324", Value(5e-324)},
        {"1e400", Value(inf)},
        {"-1e400", Value(-inf)},
        {"1.5e+99999999999", Value(inf)},
        {"0e999", Value(0.0)},
        {"1e-400", Value(0.0)},
        {"-1e-400", Value(-0.0)},
        {"0." + std::string(400, '0') + "1", Value(0.0)},
        {"NaN", Value(std::numeric_limits<double>::quiet_NaN())},
        {"Infinity", Value(inf)},
        {"-Infinity", Value(-inf)},
    };
    for (const auto& c : cases) {
        const Value v = core::json::parse(c.text);
        EXPECT_EQ(v, c.expected) << c.text.substr(0, 40);
    }
}

TEST(JsonReader, NumbersTooBigForTheParserAreFoundWhereverTheyStand) {
    const Value v = core::json::parse(
        "{\"a\": [1e400, 2, -1e999, \"1e999 \\\" 7e777\", 3e-999, 1e308],\n \"b\": 9" + std::string(350, '9') + "}");
    const Value expected(Object{
        {"a", Array{Value(inf), Value(2), Value(-inf), Value("1e999 \" 7e777"), Value(0.0), Value(1e308)}},
        {"b", Value::integer("9" + std::string(350, '9'))},
    });
    EXPECT_EQ(v, expected);
}

TEST(JsonReader, IntegersGiveTheirNearestDouble) {
    const struct {
        const char* digits;
        double value;
    } cases[] = {
        {"90", 90.0},
        {"9007199254740993", 9007199254740992.0},  // ties to even
        {"-0", -0.0},
        {"123456789012345678901234567890", 1.2345678901234568e29},
    };
    for (const auto& c : cases) {
        const double d = Value::integer(c.digits).number_as_double();
        EXPECT_EQ(d, c.value) << c.digits;
        EXPECT_EQ(std::signbit(d), std::signbit(c.value)) << c.digits;
    }
    EXPECT_EQ(Value::integer("1" + std::string(400, '0')).number_as_double(), inf);
    EXPECT_EQ(Value::integer("-1" + std::string(400, '0')).number_as_double(), -inf);
    EXPECT_EQ(Value::integer("9223372036854775807").as_int64(), INT64_MAX);
    EXPECT_FALSE(Value::integer("9223372036854775808").as_int64());
}

TEST(JsonReader, StringsKeysOrderAndRepeatedKeysAsTheyCame) {
    const Value v = core::json::parse(
        " \r\n\t{\"\\u00e9\\ud83c\\udf3b\\/\": \"\\\"\\\\\\b\\f\\n\\r\\t\", \"z\": null,"
        " \"a\": [true, false, {}], \"z\": 1}\n");
    const Value expected(Object{
        {"\xC3\xA9\xF0\x9F\x8C\xBB/", Value("\"\\\b\f\n\r\t")},
        {"z", Value()},
        {"a", Array{Value(true), Value(false), Value(Object{})}},
        {"z", Value(1)},
    });
    EXPECT_EQ(v, expected);
    EXPECT_EQ(*v.find("z"), Value(1));  // a repeated key reads as its last value
}

TEST(JsonValue, EqualMeansSavedAsTheSameText) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(Value(nan), Value(-nan));
    EXPECT_NE(Value(0.0), Value(-0.0));
    EXPECT_NE(Value(90), Value(90.0));
    EXPECT_NE(Value::integer("0"), Value::integer("-0"));
    EXPECT_NE(Value("1"), Value(1));
    EXPECT_NE(Value(Object{{"a", 1}, {"b", 2}}), Value(Object{{"b", 2}, {"a", 1}}));
    EXPECT_THROW(Value::integer("01"), std::invalid_argument);
    EXPECT_THROW(Value::integer("1.0"), std::invalid_argument);
    EXPECT_THROW(Value(1.0).as_string(), std::logic_error);
}

TEST(JsonReader, AByteOrderMarkIsSkipped) {
    EXPECT_EQ(core::json::parse("\xEF\xBB\xBF{\"a\": 1}"), Value(Object{{"a", 1}}));
    EXPECT_THROW(core::json::parse("{\"a\": 1}\xEF\xBB\xBF"), core::json::ParseError);  // only at the start
}

TEST(JsonReader, ErrorsGiveLineColumnAndCause) {
    // The save manager's tests cover the causes; here the position is counted in characters.
    try {
        core::json::parse("{\n  \"\xC3\xA9\xC3\xA9\": 1 2}");
        FAIL();
    } catch (const core::json::ParseError& e) {
        EXPECT_EQ(e.line, 2u);
        EXPECT_EQ(e.column, 11u);
        EXPECT_STREQ(e.what(), "line 2, column 11: expected ',' or '}'");
    }
}

}  // namespace
