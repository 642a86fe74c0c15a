/*
 * Checks that JSON text becomes the right values, events and error messages. Most tests parse a
 * text and compare the result with a Value built by hand, which works because equality of values
 * is strict about kind, sign of zero and member order. The tests on handing over a member's value
 * use two handlers instead: the root offers an inner handler after a key named x, the reader sends
 * that value's events there, then reports to the root how it ended. The same events are expected
 * from memory, from a mapped file and from a replayed value.
 */
#include "core/internal/json_input.hpp"
#include "tarvelune/core/json_reader.hpp"

#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/files.hpp"

namespace {

using core::json::Array;
using core::json::Kind;
using core::json::Object;
using core::json::Value;

const double inf = std::numeric_limits<double>::infinity();

TEST(JsonReader, NumbersKeepTheirKindAndExactValue) {
    const std::string four_hundred_digits = "1" + std::string(399, '7');
    // The kind follows the spelling: digits alone make an integer, kept as its digits at whatever
    // length, while a point or an exponent makes a real. A real out of range becomes infinity or a
    // zero of the same sign and is not an error.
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
        // Value's own equality is what makes this exact: NaN matches NaN, and -0.0 does not match
        // 0.0. Only 40 characters are printed, to keep a failure on the long cases readable.
        EXPECT_EQ(v, c.expected) << c.text.substr(0, 40);
    }
}

TEST(JsonReader, NumbersTooBigForTheParserAreFoundWhereverTheyStand) {
    // The quoted 1e999 and 7e777 must stay text, and the escaped quote between them must not be
    // taken for the end of the string. 1e308 is close to the limit but still finite, and must come
    // through unchanged.
    const Value v = core::json::parse(
        "{\"a\": [1e400, 2, -1e999, \"1e999 \\\" 7e777\", 3e-999, 1e308],\n \"b\": 9" + std::string(350, '9') + "}");
    const Value expected(Object{
        {"a", Array{Value(inf), Value(2), Value(-inf), Value("1e999 \" 7e777"), Value(0.0), Value(1e308)}},
        {"b", Value::integer("9" + std::string(350, '9'))},
    });
    EXPECT_EQ(v, expected);
}

TEST(JsonReader, IntegersGiveTheirNearestDouble) {
    // 9007199254740993 is 2^53 + 1, halfway between the doubles ending in 992 and 994, and the
    // even one is taken.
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
        // -0.0 == 0.0 is true for doubles, so the sign needs a check of its own.
        EXPECT_EQ(std::signbit(d), std::signbit(c.value)) << c.digits;
    }
    EXPECT_EQ(Value::integer("1" + std::string(400, '0')).number_as_double(), inf);
    EXPECT_EQ(Value::integer("-1" + std::string(400, '0')).number_as_double(), -inf);
    // The largest 64-bit integer still converts and the next one up gives no result. Neither does
    // the real 1.0, whole as it is, because the kind decides.
    EXPECT_EQ(Value::integer("9223372036854775807").as_int64(), INT64_MAX);
    EXPECT_FALSE(Value::integer("9223372036854775808").as_int64());
    EXPECT_FALSE(Value(1.0).as_int64());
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
    EXPECT_EQ(v, expected);  // the save manager's load keeps a repeated key's last value
}

// Writes down the events it is given, one word each.
class Recorder : public core::json::Handler {
public:
    void null() override { _note("null"); }
    void boolean(bool b) override { _note(b ? "true" : "false"); }
    void integer(std::string_view digits) override { _note(std::string(digits)); }
    void real(double d) override { _note(std::to_string(d)); }
    void string(std::string_view text) override { _note('"' + std::string(text) + '"'); }
    void begin_array() override { _note("["); }
    void end_array() override { _note("]"); }
    void begin_object() override { _note("{"); }
    void key(std::string_view name) override { _note(std::string(name) + ":"); }
    void end_object() override { _note("}"); }

    // Words in the order of the events, with one space between them.
    std::string seen;
    std::function<void(const std::string&)> before;  ///< called first on each event; may throw

private:
    void _note(const std::string& word) {
        // Runs before the word is added, so an event whose hook throws leaves no trace in seen.
        if (before) before(word);
        seen += (seen.empty() ? "" : " ") + word;
    }
};

// Hands the value of every member called "x" to `inner`, and notes how each ended.
class HandsOnX final : public Recorder {
public:
    explicit HandsOnX(Recorder& inner) : _inner(inner) {}
    void key(std::string_view name) override {
        Recorder::key(name);
        // Set again on each key, so a key other than x also clears what an earlier one left.
        _next = name == "x" ? &_inner : nullptr;
    }
    // Taking the pointer and clearing it in one step means a handler is given for one value at
    // most. Null leaves the value to this handler, as with the member a.
    core::json::Handler* value_handler() override { return std::exchange(_next, nullptr); }
    // A null refusal means that the value was taken whole. Otherwise it holds what the inner
    // handler threw, and rethrowing it is the way to reach its message.
    void value_handled(std::exception_ptr refusal) override {
        try {
            if (refusal) std::rethrow_exception(refusal);
            Recorder::null();  // stands for "taken"
        } catch (const std::exception& e) {
            // Added directly, not through _note, so the message does not count as an event.
            seen += std::string(" refused(") + e.what() + ")";
        }
        // Marks the end of each value handed over, refused or not, so a value refused at its first
        // event shows as two bars in a row.
        _inner.seen += " |";
    }

private:
    // Held by reference, so the inner recorder has to outlive this one.
    Recorder& _inner;
    core::json::Handler* _next = nullptr;
};

// Each way the reader gives events: text in memory, a file mapped, a value replayed.
void read_each_way(const std::string& text, const std::function<void(const std::function<void(core::json::Handler&)>&)>& run) {
    {
        SCOPED_TRACE("text in memory");
        run([&](core::json::Handler& handler) { core::json::read(text, handler); });
    }
    {
        SCOPED_TRACE("a file mapped");
        // Lives until the block ends, since the file is opened only when the run below calls its
        // reader.
        support::ScratchDir dir;
        support::write_file(dir / "v.json", text);
        run([&](core::json::Handler& handler) {
            const int fd = ::open((dir / "v.json").c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            // A refusal by the inner handler must reach value_handled and go no further: an
            // exception coming out of read_file would mean that the reading had stopped.
            EXPECT_NO_THROW(core::json::internal::read_file(fd, handler));
            ::close(fd);
        });
    }
    {
        SCOPED_TRACE("a value replayed");
        // The text is parsed once, then its tree is replayed. The events can match those of the
        // text because a Value keeps member order and repeated keys.
        const Value value = core::json::parse(text);
        run([&](core::json::Handler& handler) { core::json::replay(value, handler); });
    }
}

TEST(JsonReader, AMemberValueHandedOnGoesWhollyToItsHandlerThenBackToTheRoot) {
    const std::string text = R"({"a": 1, "x": {"b": [1, {"c": 2}], "d": "e"}, "y": [3, {"x": 5}], "x": 4, "x": []})";
    const struct {
        const char* throws_at;  // the event of the inner handler that throws, if any
        const char* root;
        const char* inner;
    } cases[] = {
        {nullptr, "{ a: 1 x: null y: [ 3 { x: null } ] x: null x: null }",
         R"({ b: [ 1 { c: 2 } ] d: "e" } | 5 | 4 | [ ] |)"},
        // A refusal stops the events of that value only; the reader reads on.
        {"2", "{ a: 1 x: refused(no 2) y: [ 3 { x: null } ] x: null x: null }", R"({ b: [ 1 { c: | 5 | 4 | [ ] |)"},
        {"4", "{ a: 1 x: null y: [ 3 { x: null } ] x: refused(no 4) x: null }", R"({ b: [ 1 { c: 2 } ] d: "e" } | 5 | | [ ] |)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.throws_at == nullptr ? "nothing thrown" : c.throws_at);
        read_each_way(text, [&](const std::function<void(core::json::Handler&)>& read_into) {
            // Made afresh for each way of reading, so that what one way recorded can't hide a
            // difference in the next.
            Recorder inner;
            inner.before = [&](const std::string& word) {
                if (c.throws_at != nullptr && word == c.throws_at) throw std::invalid_argument(std::string("no ") + word);
            };
            HandsOnX root(inner);
            read_into(root);
            EXPECT_EQ(root.seen, c.root);
            EXPECT_EQ(inner.seen, c.inner);
        });
    }
}

// The mapped text ends where the file does, whole pages or not: the parser's last look, at a
// number or at whitespace, goes no further than the zeros after it.
TEST(JsonReader, AFileEndingAtAPageEdgeReadsWhole) {
    support::ScratchDir dir;
    // With pages of 4096 bytes these are one byte short of a page, exactly one page, one byte into
    // a second, and two full pages. At the exact sizes the last page has no zero bytes left after
    // the text.
    for (const std::size_t size : {4095u, 4096u, 4097u, 8192u}) {
        for (const bool spaces_last : {false, true}) {
            SCOPED_TRACE(std::to_string(size) + (spaces_last ? " with spaces last" : ""));
            const std::size_t tail = spaces_last ? 20 : 0;
            // The 4 counts the two brackets, the leading 1 and the final newline. For a size of
            // 4096 without spaces that is 4092 sevens, making 4095 characters of text and 4096
            // bytes of file.
            const std::string digits = "1" + std::string(size - 4 - tail, '7');  // past the parser's own range
            const std::string text = "[" + digits + "]" + std::string(tail, ' ');
            ASSERT_EQ(text.size(), size - 1);
            const std::string file = text + "\n";
            support::write_file(dir / "v.json", file);
            const int fd = ::open((dir / "v.json").c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            // Builds a Value from the events, and take hands it over once the reading is done.
            core::json::internal::ValueBuilder builder;
            EXPECT_NO_THROW(core::json::internal::read_file(fd, builder));
            ::close(fd);
            EXPECT_EQ(builder.take(), Value(Array{Value::integer(digits)}));
        }
    }
}

TEST(JsonValue, EqualMeansSavedAsTheSameText) {
    // Equality here departs from that of double both ways: NaN equals NaN whatever its sign, as
    // both are written NaN, while the two zeros differ because their texts do.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(Value(nan), Value(-nan));
    EXPECT_NE(Value(0.0), Value(-0.0));
    EXPECT_NE(Value(90), Value(90.0));
    EXPECT_NE(Value::integer("0"), Value::integer("-0"));
    EXPECT_NE(Value("1"), Value(1));
    EXPECT_NE(Value(Object{{"a", 1}, {"b", 2}}), Value(Object{{"b", 2}, {"a", 1}}));
    // The digits are checked when the value is made, so an integer can't carry text that JSON
    // would not accept as one.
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

// The parser never sees a number, only a stand-in for it: wherever a number stands, where a
// value or a token is wanted, beside a fault or past the parser's range, it is refused as the
// parser would refuse it, at its own place.
TEST(JsonReader, ANumberIsRefusedAsTheParserWouldWhereverItStands) {
    // A number ends at the first character that can't continue it, and the error points there: in
    // [1.5.] the number is 1.5 and the second point, at column 5, is the fault. In [01] the 0 is
    // already whole, so the 1 is unexpected. A minus with nothing valid after it is reported at
    // the place after the minus, even when that is past the end of the text, whereas a wrong word
    // such as Infx is reported at its start.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"[1.5.]", "line 1, column 5: expected ',' or ']'"},
        {"[1e5e]", "line 1, column 5: expected ',' or ']'"},
        {"[1e400.]", "line 1, column 7: expected ',' or ']'"},
        {"1.5.", "line 1, column 4: trailing content after the top-level value"},
        {"{1: 2}", "line 1, column 2: expected a member name in double quotes"},
        {"{\"a\" 1}", "line 1, column 6: expected ':'"},
        {"{\"a\": 1 2}", "line 1, column 9: expected ',' or '}'"},
        {"[1 -]", "line 1, column 4: expected ',' or ']'"},
        {"[01]", "line 1, column 3: expected ',' or ']'"},
        {"[-x]", "line 1, column 3: expected a JSON value"},
        {"{\"a\":-}", "line 1, column 7: expected a JSON value"},
        {"-", "line 1, column 2: expected a JSON value"},
        {"[.5]", "line 1, column 2: expected a JSON value"},
        {"[NaNe]", "line 1, column 6: expected a digit in the exponent"},
        {"[Infx]", "line 1, column 2: \"Inf\" is not a number (only NaN, Infinity and -Infinity are)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            core::json::parse(c.text);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "read";
        } catch (const core::json::ParseError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

}  // namespace
