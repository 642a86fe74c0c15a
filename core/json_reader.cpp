#include "tarvelune/core/json_reader.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include <rapidjson/error/error.h>
#include <rapidjson/reader.h>

#include "tarvelune/core/utf8.hpp"

namespace core::json {
namespace {

// Numbers reach us as their raw text, so integers keep every digit and reals are rounded once,
// exactly, by from_chars. Parsing in place avoids copying every string twice. The parser
// recurses (its iterative mode is much slower), but the builder stops it at MAX_NESTING levels,
// which runs in well under half a megabyte of stack.
constexpr unsigned FLAGS = rapidjson::kParseNanAndInfFlag |
                           rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseInsituFlag;

constexpr std::string_view BOM = "\xEF\xBB\xBF";

// Built piece by piece: GCC 12 warns falsely (-Wrestrict) about "..." + std::string here.
std::string not_a_number(std::string_view word) {
    std::string message = "\"";
    message.append(word);
    message.append("\" is not a number (only NaN, Infinity and -Infinity are)");
    return message;
}

struct Position {
    std::size_t line;
    std::size_t column;
};

Position position_of(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    const std::string_view before = text.substr(0, offset);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t start = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
    return {line, 1 + utf8::count_characters(before.substr(start))};
}

std::string_view syntax_cause(rapidjson::ParseErrorCode code) {
    using namespace rapidjson;
    switch (code) {
        case kParseErrorDocumentEmpty: return "expected a JSON value, found the end of the file";
        case kParseErrorDocumentRootNotSingular: return "trailing content after the top-level value";
        case kParseErrorValueInvalid: return "expected a JSON value";
        case kParseErrorObjectMissName: return "expected a member name in double quotes";
        case kParseErrorObjectMissColon: return "expected ':'";
        case kParseErrorObjectMissCommaOrCurlyBracket: return "expected ',' or '}'";
        case kParseErrorArrayMissCommaOrSquareBracket: return "expected ',' or ']'";
        case kParseErrorStringUnicodeEscapeInvalidHex: return "expected four hexadecimal digits after \\u";
        case kParseErrorStringUnicodeSurrogateInvalid: return "a \\u escape opens a surrogate pair it does not close";
        case kParseErrorStringEscapeInvalid: return "invalid escape in a string";  // or a control character
        case kParseErrorStringMissQuotationMark: return "unterminated string";
        case kParseErrorStringInvalidEncoding: return "invalid UTF-8";
        case kParseErrorNumberTooBig: return "number too big";
        case kParseErrorNumberMissFraction: return "expected a digit after the decimal point";
        case kParseErrorNumberMissExponent: return "expected a digit in the exponent";
        default: return "syntax error";
    }
}

// The parser's offset and cause, made more precise where the parser lumps cases together.
std::string syntax_error(std::string_view text, std::size_t& offset, rapidjson::ParseErrorCode code) {
    const char at = offset < text.size() ? text[offset] : '\0';
    if (code == rapidjson::kParseErrorStringEscapeInvalid && static_cast<unsigned char>(at) < 0x20)
        return "control character in a string (it must be escaped)";
    if (code == rapidjson::kParseErrorValueInvalid) {
        // The parser stops inside a misspelt word ("nan", "tru"); point at its start.
        const auto in_word = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
        while (offset > 0 && offset <= text.size() && in_word(text[offset - 1])) --offset;
    }
    return std::string(syntax_cause(code));
}

// The end of the JSON number that starts at `pos`, by the JSON grammar.
std::size_t number_end(std::string_view text, std::size_t pos) {
    const auto digits = [&] {
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    };
    if (pos < text.size() && text[pos] == '-') ++pos;
    digits();
    if (pos < text.size() && text[pos] == '.') ++pos, digits();
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
        digits();
    }
    return pos;
}

// Numbers the parser would refuse as too big, from `from` (the start of one) to the end: those
// with an exponent of three digits or more, or a very long integer part. Strings are skipped.
struct Replaced {
    std::size_t offset;
    std::string text;
};

void find_big_numbers(std::string_view text, std::size_t from, std::vector<Replaced>& found) {
    std::size_t pos = from;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '"') {
            for (++pos; pos < text.size() && text[pos] != '"'; ++pos)
                if (text[pos] == '\\') ++pos;
            ++pos;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            const std::size_t end = number_end(text, pos);
            const std::string_view number = text.substr(pos, end - pos);
            const std::size_t e = number.find_first_of("eE");
            const std::size_t exponent_digits =
                e == std::string_view::npos ? 0 : number.size() - e - 1 - (number.size() > e + 1 && (number[e + 1] == '+' || number[e + 1] == '-'));
            if (exponent_digits >= 3 || number.size() >= 300) found.push_back({pos, std::string(number)});
            pos = std::max(end, pos + 1);
        } else {
            ++pos;
        }
    }
}

// ±Infinity or ±0.0 for a real from_chars found out of range, by its decimal magnitude.
double out_of_range(std::string_view t) {
    const bool negative = t[0] == '-';
    const std::size_t e = t.find_first_of("eE");
    const std::string_view mantissa = t.substr(negative ? 1 : 0, e == std::string_view::npos ? std::string_view::npos : e - (negative ? 1 : 0));
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view exp = t.substr(e + 1);
        const bool minus = !exp.empty() && exp[0] == '-';
        if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) exp.remove_prefix(1);
        // Clamp silly exponents; only the sign of the magnitude matters here.
        for (char d : exp) exponent = std::min(exponent * 10 + (d - '0'), 1'000'000'000'000LL);
        if (minus) exponent = -exponent;
    }
    // Position of the first significant digit relative to the decimal point.
    const std::size_t point = mantissa.find('.');
    const std::size_t whole = point == std::string_view::npos ? mantissa.size() : point;
    const std::size_t first = mantissa.find_first_not_of("0.");
    long long magnitude = exponent;
    if (first != std::string_view::npos)
        magnitude += first < whole ? static_cast<long long>(whole - first) : -static_cast<long long>(first - whole) + 1;
    const double inf = std::numeric_limits<double>::infinity();
    if (magnitude > 0) return negative ? -inf : inf;
    return negative ? -0.0 : 0.0;
}

class Builder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Builder> {
public:
    Builder(const char* base, const std::vector<Replaced>& replaced, bool check_escapes,
            std::string_view sink_key, MemberSink* sink)
        : _base(base), _replaced(replaced), _check_escapes(check_escapes), _sink_key(sink_key), _sink(sink) {
        _values.reserve(64);
        _keys.reserve(64);
    }

    bool Null() { return scalar(Value()); }
    bool Bool(bool b) { return scalar(Value(b)); }

    bool RawNumber(const char* str, rapidjson::SizeType length, bool /*copy*/) {
        const std::size_t offset = static_cast<std::size_t>(str - _base);
        std::string_view text(str, length);
        while (_next_replaced < _replaced.size() && _replaced[_next_replaced].offset < offset) ++_next_replaced;
        if (_next_replaced < _replaced.size() && _replaced[_next_replaced].offset == offset)
            text = _replaced[_next_replaced].text;

        const char first = text[text[0] == '-' ? 1 : 0];
        if (first == 'N' || first == 'I') {
            constexpr double inf = std::numeric_limits<double>::infinity();
            if (text == "NaN") return scalar(Value(std::numeric_limits<double>::quiet_NaN()));
            if (text == "Infinity") return scalar(Value(inf));
            if (text == "-Infinity") return scalar(Value(-inf));
            return fail(offset, not_a_number(text));
        }
        if (std::none_of(text.begin(), text.end(), [](char c) { return c == '.' || c == 'e' || c == 'E'; })) {
            if (!_sinking) {
                _values.push_back(Value::integer(std::string(text)));
                return true;
            }
            _sink->integer(text);
            return _depth == 1 ? sunk() : true;
        }
        double real = 0.0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), real);
        if (ec == std::errc::result_out_of_range) real = out_of_range(text);
        return scalar(Value(real));
    }

    bool String(const char* str, rapidjson::SizeType length, bool /*copy*/) {
        if (!check_surrogates(str, length)) return false;
        return scalar(Value(std::string(str, length)));
    }

    bool Key(const char* str, rapidjson::SizeType length, bool /*copy*/) {
        if (!check_surrogates(str, length)) return false;
        if (_sinking) {
            _sink->key(std::string_view(str, length));
            return true;
        }
        _keys.emplace_back(str, length);
        if (_sink != nullptr && _depth == 1 && _keys.back() == _sink_key) {
            _sinking = true;
            _sink->begin();
        }
        return true;
    }

    bool StartObject() {
        if (!enter()) return false;
        if (_sinking) _sink->start_object();
        return true;
    }

    bool StartArray() {
        if (!enter()) return false;
        if (_sinking) _sink->start_array();
        return true;
    }

    bool EndObject(rapidjson::SizeType count) {
        --_depth;
        if (_sinking) {
            _sink->end_object();
            return _depth == 1 ? sunk() : true;
        }
        Object object;
        object.reserve(count);
        const std::size_t first_key = _keys.size() - count;
        const std::size_t first_value = _values.size() - count;
        for (std::size_t i = 0; i < count; ++i)
            object.push_back(Member{std::move(_keys[first_key + i]), std::move(_values[first_value + i])});
        _keys.resize(first_key);
        _values.resize(first_value);
        _values.emplace_back(std::move(object));
        return true;
    }

    bool EndArray(rapidjson::SizeType count) {
        --_depth;
        if (_sinking) {
            _sink->end_array();
            return _depth == 1 ? sunk() : true;
        }
        const std::size_t first = _values.size() - count;
        Array array(std::make_move_iterator(_values.begin() + static_cast<std::ptrdiff_t>(first)),
                    std::make_move_iterator(_values.end()));
        _values.resize(first);
        _values.emplace_back(std::move(array));
        return true;
    }

    Value result() { return std::move(_values.back()); }

    std::optional<std::size_t> error_offset;  ///< set when the builder itself stopped the parse
    std::string error;

private:
    bool scalar(Value&& v) {
        if (!_sinking) {
            _values.push_back(std::move(v));
            return true;
        }
        _sink->scalar(std::move(v));
        return _depth == 1 ? sunk() : true;
    }

    // The sunk member's value is over; the tree keeps a null in its place.
    bool sunk() {
        _sinking = false;
        _values.emplace_back();
        return true;
    }

    bool enter() {
        if (++_depth <= MAX_NESTING) return true;
        // npos: report where the parser stopped, at this bracket.
        return fail(std::string_view::npos, "nested deeper than " + std::to_string(MAX_NESTING) + " levels");
    }

    bool fail(std::size_t offset, std::string message) {
        error_offset = offset;
        error = std::move(message);
        return false;
    }

    // Raw bytes were checked before parsing, so a surrogate here came from a \u escape.
    bool check_surrogates(const char* str, std::size_t length) {
        if (!_check_escapes) return true;
        const std::string_view s(str, length);
        for (std::size_t i = s.find('\xED'); i != std::string_view::npos; i = s.find('\xED', i + 1))
            if (i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xE0) == 0xA0)
                return fail(static_cast<std::size_t>(str - _base) - 1,
                            "a \\u escape names a lone UTF-16 surrogate");
        return true;
    }

    const char* _base;
    const std::vector<Replaced>& _replaced;
    std::size_t _next_replaced = 0;
    bool _check_escapes;  ///< false when the text has no \u escape at all
    std::string_view _sink_key;
    MemberSink* _sink;
    bool _sinking = false;
    int _depth = 0;
    std::vector<Value> _values;
    std::vector<std::string> _keys;
};

// What the parser needs checked beforehand, in one pass over the text.
struct Scan {
    std::size_t invalid_utf8 = std::string_view::npos;  ///< the first place the text is not UTF-8
    std::size_t nul = std::string_view::npos;  ///< the first NUL, where the parser would think the text ends
    bool u_escape = false;  ///< whether "\\u" occurs, so strings need checking for lone surrogates
};

Scan scan(std::string_view text) {
    constexpr std::uint64_t ONES = 0x0101010101010101ULL;
    constexpr std::uint64_t HIGH = 0x8080808080808080ULL;
    constexpr std::uint64_t BACKSLASHES = ONES * '\\';
    const auto has_zero_byte = [](std::uint64_t w) { return (w - ONES) & ~w & HIGH; };
    Scan found;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // 32 bytes at a time while they are plain ASCII with no NUL and no backslash.
        if (text.size() - pos >= 32) {
            std::uint64_t w[4];
            std::memcpy(w, text.data() + pos, sizeof w);
            std::uint64_t special = (w[0] | w[1] | w[2] | w[3]) & HIGH;
            for (const std::uint64_t word : w) special |= has_zero_byte(word) | has_zero_byte(word ^ BACKSLASHES);
            if (special == 0) {
                pos += 32;
                continue;
            }
        }
        const auto c = static_cast<unsigned char>(text[pos]);
        if (c >= 0x80) {
            char32_t ignored;
            if (!utf8::decode(text, pos, ignored)) {
                found.invalid_utf8 = pos;
                return found;
            }
            continue;
        }
        if (c == 0 && found.nul == std::string_view::npos) found.nul = pos;
        if (c == '\\' && pos + 1 < text.size() && text[pos + 1] == 'u') found.u_escape = true;
        ++pos;
    }
    return found;
}

rapidjson::ParseResult run(char* text, Builder& builder) {
    rapidjson::InsituStringStream stream(text);
    rapidjson::Reader reader;
    return reader.Parse<FLAGS>(stream, builder);
}

[[noreturn]] void fail_at(std::string_view text, std::size_t offset, const std::string& cause) {
    const Position p = position_of(text, offset);
    throw ParseError(p.line, p.column, cause);
}

}  // namespace

ParseError::ParseError(std::size_t line_, std::size_t column_, const std::string& cause)
    : std::runtime_error("line " + std::to_string(line_) + ", column " + std::to_string(column_) + ": " + cause),
      line(line_),
      column(column_) {}

Value parse(std::string_view text, std::string_view sink_key, MemberSink* sink) {
    const Scan scanned = scan(text);
    if (scanned.invalid_utf8 != std::string_view::npos) fail_at(text, scanned.invalid_utf8, "invalid UTF-8");
    if (scanned.nul != std::string_view::npos) fail_at(text, scanned.nul, "NUL character");

    const std::size_t skip = text.substr(0, BOM.size()) == BOM ? BOM.size() : 0;
    const bool has_escapes = scanned.u_escape;
    std::vector<Replaced> replaced;
    std::string work;
    for (;;) {
        // In-place parsing writes into the text, so it gets a fresh copy, with the numbers too
        // big for the parser stood in for by a "0" and spaces of the same length.
        work.assign(text.substr(skip));
        for (const Replaced& r : replaced) {
            work[r.offset] = '0';
            std::fill_n(work.begin() + static_cast<std::ptrdiff_t>(r.offset) + 1, r.text.size() - 1, ' ');
        }
        Builder builder(work.data(), replaced, has_escapes, sink_key, sink);
        const rapidjson::ParseResult result = run(work.data(), builder);
        if (!result.IsError()) return builder.result();

        const std::size_t offset = result.Offset();  // from the start of the parsed text
        if (result.Code() == rapidjson::kParseErrorNumberTooBig) {
            // The parser reads an exponent after its own words too ("Infe400"): refuse the word.
            const std::string_view parsed = text.substr(skip);
            const std::size_t end = number_end(parsed, offset);
            if (end == offset || (end == offset + 1 && parsed[offset] == '-')) {
                std::size_t word = offset + 1;
                while (word < parsed.size() && std::isalnum(static_cast<unsigned char>(parsed[word]))) ++word;
                fail_at(text, skip + offset, not_a_number(parsed.substr(offset, word - offset)));
            }
        }
        if (result.Code() == rapidjson::kParseErrorNumberTooBig &&
            std::none_of(replaced.begin(), replaced.end(), [&](const Replaced& r) { return r.offset == offset; })) {
            const std::size_t before = replaced.size();
            find_big_numbers(text.substr(skip), offset, replaced);
            if (std::none_of(replaced.begin() + static_cast<std::ptrdiff_t>(before), replaced.end(),
                             [&](const Replaced& r) { return r.offset == offset; }))
                replaced.push_back({offset, std::string(text.substr(skip + offset, number_end(text.substr(skip), offset) - offset))});
            std::sort(replaced.begin(), replaced.end(), [](const Replaced& a, const Replaced& b) { return a.offset < b.offset; });
            continue;
        }
        if (result.Code() == rapidjson::kParseErrorTermination && builder.error_offset) {
            std::size_t at = *builder.error_offset;
            if (at == std::string_view::npos) {  // at the bracket the parser has just taken
                at = offset;
                if (at > 0 && (text[skip + at - 1] == '[' || text[skip + at - 1] == '{')) --at;
            }
            fail_at(text, skip + at, builder.error);
        }
        std::size_t at = offset;
        const std::string cause = syntax_error(text.substr(skip), at, result.Code());
        fail_at(text, skip + at, cause);
    }
}

std::optional<Value> try_parse_in_place(std::string& text, std::string_view sink_key, MemberSink* sink) {
    const Scan scanned = scan(text);
    if (scanned.invalid_utf8 != std::string_view::npos || scanned.nul != std::string_view::npos) return std::nullopt;
    const std::size_t skip = std::string_view(text).substr(0, BOM.size()) == BOM ? BOM.size() : 0;
    const bool has_escapes = scanned.u_escape;
    const std::vector<Replaced> none;
    Builder builder(text.data() + skip, none, has_escapes, sink_key, sink);
    if (run(text.data() + skip, builder).IsError()) return std::nullopt;
    return builder.result();
}

}  // namespace core::json
