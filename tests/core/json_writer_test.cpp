/*
 * Checks the exact text that values are saved as, and that the reader gets the same values back
 * from it. Each value goes through text_of, which replays it into a new writer, so the writer is
 * tested through the same events a handler receives. Several tests then parse the text again,
 * which ties the writer's number forms, escapes and nesting limit to what the reader accepts.
 */
#include "tarvelune/core/json_writer.hpp"

#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "tarvelune/core/json_reader.hpp"

namespace {

using core::json::Array;
using core::json::Object;
using core::json::Value;

// The value replayed into a writer: how a json::Value is saved.
std::string text_of(const Value& v) {
    core::json::Writer writer;
    core::json::replay(v, writer);
    // Taken after the replay has ended, when the outermost value is complete.
    return writer.take_text();
}

TEST(JsonWriter, NumbersInTheirShortestFormAndKind) {
    const double inf = std::numeric_limits<double>::infinity();
    // A finite real has a point or an exponent in its text, so 100.0 can't read back as an
    // integer. The exponent form starts at 1e16 and below 0.0001: 9999999999999998.0 is still
    // written out, and 1e-05 is not. The exponent has at least two digits.
    const struct {
        Value value;
        const char* text;
    } cases[] = {
        {100.0, "100.0"},
        {0.1, "0.1"},
        {1e16, "1e+16"},
        {1e-05, "1e-05"},
        {0.0001, "0.0001"},
        {1.5e20, "1.5e+20"},
        {1000000000000000.0, "1000000000000000.0"},
        {9999999999999998.0, "9999999999999998.0"},
        {123.456, "123.456"},
        {-1.5, "-1.5"},
        {2.5e-05, "2.5e-05"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {5e-324, "5e-324"},
        {-0.0, "-0.0"},
        {0.0, "0.0"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {inf, "Infinity"},
        {-inf, "-Infinity"},
        {Value(90), "90"},
        {Value(-7LL), "-7"},
        {Value::integer("123456789012345678901234567890"), "123456789012345678901234567890"},
        {Value::integer("-0"), "-0"},
    };
    for (const auto& c : cases) EXPECT_EQ(text_of(c.value), c.text);
}

TEST(JsonWriter, EveryRealReadsBackToTheSameDouble) {
    // The fixed seed gives the same patterns on every run, so a failure can be repeated. Random
    // bits, unlike random values from a range, spread over the whole span of exponents.
    std::mt19937_64 bits(20261218);
    for (int i = 0; i < 20000; ++i) {
        std::uint64_t pattern = bits();
        double d;
        std::memcpy(&d, &pattern, sizeof d);
        // Infinities and NaNs are left out, because the text NaN keeps neither the sign nor the
        // other bits of the pattern.
        if (!std::isfinite(d)) continue;
        const std::string text = text_of(Value(d));
        const Value back = core::json::parse(text);
        ASSERT_TRUE(back.is_real()) << text;
        std::uint64_t again;
        const double read = back.as_real();
        std::memcpy(&again, &read, sizeof again);
        // Comparing bits and not doubles also tells -0.0 from 0.0.
        ASSERT_EQ(again, pattern) << text;
    }
}

TEST(JsonWriter, StringsComeOutAsPureAscii) {
    // Characters outside ASCII, control characters and 7F are escaped, but the slash is left as it
    // is. The length is given for the string that starts with a zero byte, which would otherwise
    // end it at once.
    const struct {
        std::string text;
        const char* json;
    } cases[] = {
        {"Tournesol", R"("Tournesol")"},
        {"\xC3\xA9", R"("\u00e9")"},
        {"L\xC3\xA9gendaire", R"("L\u00e9gendaire")"},
        {"\xC3\xBF\xE2\x82\xAC\xEF\xBF\xBF", R"("\u00ff\u20ac\uffff")"},  // lowercase hex
        {"\xF0\x9F\x8C\xBB", R"("\ud83c\udf3b")"},  // above U+FFFF: a surrogate pair
        {"a\"b", R"("a\"b")"},
        {"\\", R"("\\")"},
        {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
        {std::string("\x00\x01\x1F", 3), R"("\u0000\u0001\u001f")"},
        {"\x7F", R"("\u007f")"},
        {"/", R"("/")"},
        {"", R"("")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text_of(Value(c.text)), c.json);
        EXPECT_EQ(core::json::parse(c.json).as_string(), c.text);
    }
}

TEST(JsonWriter, StringsThatAreNotUtf8AreRefused) {
    // In order: a byte that UTF-8 never uses, a sequence cut short, an encoded surrogate (U+D800),
    // an overlong zero, a code point past U+10FFFF (U+110000), and a continuation byte with no
    // lead.
    for (const char* bad : {"\xFF", "ab\xC3", "\xED\xA0\x80", "\xC0\x80", "\xF4\x90\x80\x80", "\x80"}) {
        EXPECT_THROW(text_of(Value(bad)), core::json::UnwritableValue);
        EXPECT_THROW(text_of(Value(Object{{bad, Value()}})), core::json::UnwritableValue);  // keys too
    }
}

TEST(JsonWriter, EveryMemberAndElementOnItsOwnLineAndEmptyContainersInline) {
    const Value v(Object{
        {"a", Array{}},
        {"b", Object{}},
        {"c", Array{Array{}, Object{}, Array{Value(1)}}},
        {"d", Object{{"e", Value()}, {"f", true}, {"g", false}, {"h", "x"}}},
    });
    EXPECT_EQ(text_of(v),
              "{\n"
              "    \"a\": [],\n"
              "    \"b\": {},\n"
              "    \"c\": [\n"
              "        [],\n"
              "        {},\n"
              "        [\n"
              "            1\n"
              "        ]\n"
              "    ],\n"
              "    \"d\": {\n"
              "        \"e\": null,\n"
              "        \"f\": true,\n"
              "        \"g\": false,\n"
              "        \"h\": \"x\"\n"
              "    }\n"
              "}");
    EXPECT_EQ(text_of(Value(Object{})), "{}");
    EXPECT_EQ(text_of(Value(Array{})), "[]");
}

TEST(JsonWriter, NestingIsBoundedLikeTheReader) {
    // Depth counts the innermost empty array, so the loop adds depth - 1 wrappers: a depth of 3
    // gives [[[]]].
    const auto nested = [](int depth) {
        Value v(Array{});
        for (int i = 1; i < depth; ++i) {
            Array outer;
            // Moved in with push_back because a braced list would copy the whole tree built so far
            // at each level.
            outer.push_back(std::move(v));
            v = Value(std::move(outer));
        }
        return v;
    };
    const std::string deepest = text_of(nested(core::json::MAX_NESTING));
    // The reader has to accept the deepest text the writer will produce, or a saved value could
    // not be loaded again.
    EXPECT_EQ(core::json::parse(deepest), nested(core::json::MAX_NESTING));
    EXPECT_THROW(text_of(nested(core::json::MAX_NESTING + 1)), core::json::UnwritableValue);
}

}  // namespace
