#include "internal/json_reader_adapter.hpp"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include <rapidjson/reader.h>

#include "tarvelune/core/real_chars.hpp"

#include "internal/json_reader_errors.hpp"
#include "internal/json_reader_mapped_text.hpp"
#include "internal/json_reader_router.hpp"
#include "internal/json_reader_text_stream.hpp"
#include "internal/utf8.hpp"

// The reader's hook for a stream's own whitespace skipping, as it has for its own streams;
// always inline, as TextStream::skip_whitespace is.
template <>
[[gnu::always_inline]] inline void rapidjson::SkipWhitespace(core::json::internal::TextStream& is) {
    is.skip_whitespace();
}

namespace core::json::internal {
namespace {

namespace utf8 = core::internal::utf8;

// No flag for numbers: the parser is shown a stand-in for each (see TextStream), and the adapter
// reads the number itself from the text, so integers keep every digit and reals are rounded
// once, exactly, by from_chars. The parser recurses (its iterative mode is much slower), but the
// adapter stops it at MAX_NESTING levels, which runs in well under half a megabyte of stack. The
// text is not checked as UTF-8 beforehand: outside strings any byte above ASCII is a syntax
// error anyway, and the adapter checks the strings that hold one.
constexpr unsigned FLAGS = rapidjson::kParseDefaultFlags;

constexpr std::string_view BOM = "\xEF\xBB\xBF";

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

// Turns the parser's events into Handler calls: numbers classified and converted, strings
// checked as UTF-8, nesting bounded, and the text behind the parser let go.
class Adapter : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Adapter> {
public:
    Adapter(Handler& handler, TextStream& stream, MappedText* mapped)
        : _route(handler), _stream(stream), _mapped(mapped) {}

    bool Null() { return _route.null(), true; }
    bool Bool(bool b) { return _route.boolean(b), true; }

    // The parser has read the stand-in "0" of a number: the number is the stream's to read.
    bool Uint(unsigned /*stand_in*/) {
        using Kind = LexedNumber::Kind;
        if (!_stream.took_stand_in()) return Default();
        const auto [kind, text] = _stream.take_number();
        switch (kind) {
            case Kind::integer: return _route.integer(text), true;
            case Kind::real: {
                double real = 0.0;
                const auto [end, ec] = core::real_from_chars(text.data(), text.data() + text.size(), real);
                if (ec == std::errc::result_out_of_range) real = out_of_range(text);
                return _route.real(real), true;
            }
            case Kind::word: {
                constexpr double inf = std::numeric_limits<double>::infinity();
                if (text == "NaN") return _route.real(std::numeric_limits<double>::quiet_NaN()), true;
                if (text == "Infinity") return _route.real(inf), true;
                if (text == "-Infinity") return _route.real(-inf), true;
                return _fail(_offset_of(text.data()), not_a_number(text));
            }
            default: break;
        }
        // A fault the parser's own grammar would have found, said as it says it, where it is.
        const std::size_t fault = _offset_of(text.data() + text.size());
        if (kind == Kind::no_fraction_digit) return _fail(fault, rapidjson::kParseErrorNumberMissFraction);
        if (kind == Kind::no_exponent_digit) return _fail(fault, rapidjson::kParseErrorNumberMissExponent);
        return _fail(fault, rapidjson::kParseErrorValueInvalid);
    }

    // Any other number event (Int, Double, RawNumber...) would be a number the parser read
    // itself, which the stream never lets it: a parser that skips whitespace other than through
    // its hook before a value. Said at once rather than read wrong.
    [[noreturn]] bool Default() { throw std::logic_error("the JSON parser read a number past the reader's stream"); }

    bool String(const char* str, rapidjson::SizeType length, bool /*copy*/) {
        if (!_check_string(str, length)) return false;
        return _route.string(std::string_view(str, length)), true;
    }

    bool Key(const char* str, rapidjson::SizeType length, bool /*copy*/) {
        if (!_check_string(str, length)) return false;
        return _route.key(std::string_view(str, length)), true;
    }

    bool StartObject() { return _enter() && (_route.begin_object(), true); }
    bool StartArray() { return _enter() && (_route.begin_array(), true); }
    bool EndObject(rapidjson::SizeType) { return --_depth, _route.end_object(), _release(), true; }
    bool EndArray(rapidjson::SizeType) { return --_depth, _route.end_array(), _release(), true; }

    std::optional<AdapterStop> stop;  ///< set when the adapter itself stopped the parse

private:
    std::size_t _offset_of(const char* at) const { return static_cast<std::size_t>(at - _stream.begin()); }

    bool _enter() {
        if (++_depth <= MAX_NESTING) return true;
        // npos: report where the parser stopped, at this bracket.
        return _fail(std::string_view::npos, nested_too_deep());
    }

    template <typename Cause>
    bool _fail(std::size_t offset, Cause&& cause) {
        stop = AdapterStop{offset, std::forward<Cause>(cause)};
        return false;
    }

    void _release() {
        if (_mapped != nullptr) _mapped->release_before(_stream.position());
    }

    // A string with any byte above ASCII must be strict UTF-8, which also refuses the surrogates
    // a lone \u escape leaves. Raw bytes that are not UTF-8 are found and reported where they
    // stand once the parse has stopped (see explain), so a refusal here that they do not explain
    // is an escape's: it is put at the string's opening quote.
    bool _check_string(const char* str, std::size_t length) { return _ascii(str, length) || _check_utf8(str, length); }

    // Out of line: names are mostly ASCII, and every string is checked.
    [[gnu::noinline]] bool _check_utf8(const char* str, std::size_t length) {
        const std::string_view s(str, length);
        char32_t ignored;
        for (std::size_t pos = 0; pos < s.size();)
            if (!utf8::decode(s, pos, ignored)) return _fail(_opening_quote(), std::string(LONE_SURROGATE));
        return true;
    }

    // Whether a string is plain ASCII, as most are; 8 bytes at a time, as every string is asked.
    static bool _ascii(const char* str, std::size_t length) {
        constexpr std::uint64_t HIGH = 0x8080808080808080ULL;
        std::uint64_t high = 0;
        std::size_t i = 0;
        for (; i + 8 <= length; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, str + i, sizeof word);
            high |= word;
        }
        for (; i < length; ++i) high |= static_cast<unsigned char>(str[i]);
        return (high & HIGH) == 0;
    }

    // The quote that opens the string the parser has just read (it stands just past its closing
    // quote): the first quote before that one with an even run of backslashes before it.
    std::size_t _opening_quote() const {
        const char* head = _stream.begin();
        const char* at = _stream.position() - 1;
        while (at > head) {
            --at;
            if (*at != '"') continue;
            const char* b = at;
            while (b > head && b[-1] == '\\') --b;
            if ((at - b) % 2 == 0) break;
        }
        return _offset_of(at);
    }

    Router _route;
    TextStream& _stream;
    MappedText* _mapped;  ///< nullptr for text that is not a mapped file
    int _depth = 0;
};

}  // namespace

void read_text(std::string_view text, Handler& handler, MappedText* mapped) {
    const std::size_t skip = text.substr(0, BOM.size()) == BOM ? BOM.size() : 0;
    TextStream stream(text.data() + skip);
    Adapter adapter(handler, stream, mapped);
    rapidjson::Reader reader;
    const rapidjson::ParseResult result = reader.Parse<FLAGS>(stream, adapter);
    if (result.IsError() || stream.position() != text.data() + text.size()) explain(text, skip, result, adapter.stop);
}

}  // namespace core::json::internal
