#include "tarvelune/core/json_reader.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

// The parser skips whitespace and copies strings 16 bytes at a time from text in memory.
#if defined(__SSE2__) && !defined(RAPIDJSON_SSE2)
#define RAPIDJSON_SSE2
#endif
#include <rapidjson/error/error.h>
#include <rapidjson/reader.h>
#include <sys/mman.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include "internal/utf8.hpp"

namespace core::json {
namespace {

// The mapped file as the parser reads it. A type of its own so that it skips whitespace its own
// way (below): a save is mostly indentation, in runs of 5 to 30 bytes.
struct MappedStream : rapidjson::StringStream {
    using rapidjson::StringStream::StringStream;
};

// The first byte at or after `p` that is not JSON whitespace; the text ends with a NUL. Looks
// at 16 bytes at a time, so that a run of indentation is mostly one step, but never across the
// end of a page: the page after the one that holds the NUL may not be mapped.
inline const char* skip_whitespace(const char* p) {
    const auto white = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    if (!white(*p)) return p;
#if defined(__SSE2__)
    constexpr std::uintptr_t PAGE = 4096;  // the smallest page there is
    const __m128i space = _mm_set1_epi8(' '), lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), tab = _mm_set1_epi8('\t');
    for (;;) {
        if ((reinterpret_cast<std::uintptr_t>(p) & (PAGE - 1)) > PAGE - 16) {
            if (!white(*p)) return p;
            ++p;
            continue;
        }
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i is_white = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(s, space), _mm_cmpeq_epi8(s, lf)),
                                              _mm_or_si128(_mm_cmpeq_epi8(s, cr), _mm_cmpeq_epi8(s, tab)));
        const unsigned others = ~static_cast<unsigned>(_mm_movemask_epi8(is_white)) & 0xFFFFu;
        if (others != 0) return p + __builtin_ctz(others);
        p += 16;
    }
#else
    while (white(*p)) ++p;
    return p;
#endif
}

}  // namespace
}  // namespace core::json

template <>
inline void rapidjson::SkipWhitespace(core::json::MappedStream& is) {
    is.src_ = core::json::skip_whitespace(is.src_);
}

namespace core::json {
namespace {

// Numbers reach us as their raw text, so integers keep every digit and reals are rounded once,
// exactly, by from_chars. The parser recurses (its iterative mode is much slower), but the
// adapter stops it at MAX_NESTING levels, which runs in well under half a megabyte of stack.
// The whole-text read parses a copy in place; the streamed one reads the mapped file, and the
// adapter checks the UTF-8 of its strings (outside strings any byte above ASCII is a syntax
// error anyway).
constexpr unsigned FLAGS = rapidjson::kParseNanAndInfFlag | rapidjson::kParseNumbersAsStringsFlag;
constexpr unsigned IN_PLACE = FLAGS | rapidjson::kParseInsituFlag;
constexpr unsigned STREAMED = FLAGS;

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

// The file mapped into memory with a NUL after its last byte, as the parser reads a string.
// Pages the parser has left behind are given back as it goes, so only a window of the text is
// ever resident, however large the file.
class MappedText {
public:
    explicit MappedText(int fd) {
        struct stat info {};
        if (::fstat(fd, &info) != 0) throw std::system_error(errno, std::generic_category());
        if (!S_ISREG(info.st_mode) || info.st_size <= 0) return;  // the whole-text read copes
        _size = static_cast<std::size_t>(info.st_size);
        const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        // One byte more than the file, rounded to whole pages: zeros past the end of the file.
        _length = (_size + 1 + page - 1) / page * page;
        void* area = ::mmap(nullptr, _length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (area == MAP_FAILED) return;
        if (::mmap(area, _size, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0) == MAP_FAILED) {
            ::munmap(area, _length);
            return;
        }
        ::madvise(area, _size, MADV_SEQUENTIAL);
        _text = static_cast<char*>(area);
        _released = _text;
        _page = page;
    }
    ~MappedText() {
        if (_text != nullptr) ::munmap(_text, _length);
    }
    MappedText(const MappedText&) = delete;
    MappedText& operator=(const MappedText&) = delete;

    const char* text() const { return _text; }  ///< nullptr when it could not be mapped
    std::size_t size() const { return _size; }

    /// Gives back the whole pages before `at`, some megabytes at a time.
    void release_before(const char* at) {
        constexpr std::ptrdiff_t STEP = 8 << 20;
        if (at - _released < STEP) return;
        char* const to = _text + static_cast<std::size_t>(at - _text) / _page * _page;
        ::madvise(_released, static_cast<std::size_t>(to - _released), MADV_DONTNEED);
        _released = to;
    }

private:
    char* _text = nullptr;
    char* _released = nullptr;
    std::size_t _size = 0;
    std::size_t _length = 0;
    std::size_t _page = 4096;
};

// Gives each event to the root handler, or, inside a member's value that the root hands on
// (Handler::value_handler), to the handler it named, keeping what that one throws.
class Router {
public:
    explicit Router(Handler& root) : _root(root) {}

    void null() { give(0, [](Handler& h) { h.null(); }); }
    void boolean(bool b) { give(0, [b](Handler& h) { h.boolean(b); }); }
    void integer(std::string_view digits) { give(0, [digits](Handler& h) { h.integer(digits); }); }
    void real(double d) { give(0, [d](Handler& h) { h.real(d); }); }
    void string(std::string_view text) { give(0, [text](Handler& h) { h.string(text); }); }
    void begin_array() { give(1, [](Handler& h) { h.begin_array(); }); }
    void end_array() { give(-1, [](Handler& h) { h.end_array(); }); }
    void begin_object() { give(1, [](Handler& h) { h.begin_object(); }); }
    void end_object() { give(-1, [](Handler& h) { h.end_object(); }); }
    void key(std::string_view name) {
        if (_value != nullptr) return give(0, [name](Handler& h) { h.key(name); });
        _root.key(name);
        _value = _root.value_handler();
    }

private:
    // `nesting`: +1 for an opening bracket, -1 for a closing one, 0 for anything else.
    template <typename Event>
    void give(int nesting, Event&& event) {
        if (_value == nullptr) return event(_root);
        if (!_refusal) {
            try {
                event(*_value);
            } catch (...) {
                _refusal = std::current_exception();
            }
        }
        _nesting += nesting;
        if (_nesting == 0) {  // that was the value's last event
            _value = nullptr;
            _root.value_handled(std::exchange(_refusal, nullptr));
        }
    }

    Handler& _root;
    Handler* _value = nullptr;  ///< where the events of the value being handed on go
    int _nesting = 0;           ///< open brackets in that value
    std::exception_ptr _refusal;
};

// Turns the parser's events into Handler calls: numbers classified and converted, strings
// checked for lone surrogates, nesting bounded.
class Adapter : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Adapter> {
public:
    Adapter(Handler& handler, const char* base, const std::vector<Replaced>& replaced, bool check_escapes)
        : _route(handler), _base(base), _replaced(replaced), _check_escapes(check_escapes) {}

    /// Streamed: strings are checked as UTF-8 here, and the text behind the parser is let go.
    Adapter(Handler& handler, MappedText& text, const rapidjson::StringStream& stream)
        : _route(handler), _base(nullptr), _replaced(NONE), _check_escapes(true), _mapped(&text), _stream(&stream) {}

    bool Null() { return _route.null(), true; }
    bool Bool(bool b) { return _route.boolean(b), true; }

    bool RawNumber(const char* str, rapidjson::SizeType length, bool /*copy*/) {
        std::string_view text(str, length);
        if (!_replaced.empty()) {
            const std::size_t offset = static_cast<std::size_t>(str - _base);
            while (_next_replaced < _replaced.size() && _replaced[_next_replaced].offset < offset) ++_next_replaced;
            if (_next_replaced < _replaced.size() && _replaced[_next_replaced].offset == offset)
                text = _replaced[_next_replaced].text;
        }
        const char first = text[text[0] == '-' ? 1 : 0];
        if (first == 'N' || first == 'I') {
            constexpr double inf = std::numeric_limits<double>::infinity();
            if (text == "NaN") return _route.real(std::numeric_limits<double>::quiet_NaN()), true;
            if (text == "Infinity") return _route.real(inf), true;
            if (text == "-Infinity") return _route.real(-inf), true;
            return fail(_base == nullptr ? 0 : static_cast<std::size_t>(str - _base), not_a_number(text));
        }
        bool integer = true;
        for (const char c : text) integer &= c != '.' && c != 'e' && c != 'E';
        if (integer) return _route.integer(text), true;
        double real = 0.0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), real);
        if (ec == std::errc::result_out_of_range) real = out_of_range(text);
        return _route.real(real), true;
    }

    bool String(const char* str, rapidjson::SizeType length, bool /*copy*/) {
        if (!check_string(str, length)) return false;
        return _route.string(std::string_view(str, length)), true;
    }

    bool Key(const char* str, rapidjson::SizeType length, bool /*copy*/) {
        if (!check_string(str, length)) return false;
        return _route.key(std::string_view(str, length)), true;
    }

    bool StartObject() { return enter() && (_route.begin_object(), true); }
    bool StartArray() { return enter() && (_route.begin_array(), true); }
    bool EndObject(rapidjson::SizeType) { return --_depth, _route.end_object(), release(), true; }
    bool EndArray(rapidjson::SizeType) { return --_depth, _route.end_array(), release(), true; }

    std::optional<std::size_t> error_offset;  ///< set when the adapter itself stopped the parse
    std::string error;

private:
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

    void release() {
        if (_mapped != nullptr) _mapped->release_before(_stream->src_);
    }

    bool check_string(const char* str, std::size_t length) {
        if (_mapped == nullptr) return check_surrogates(str, length);
        // Streamed, the raw bytes are unchecked: a string with any byte above ASCII must be
        // strict UTF-8, which also refuses the surrogates a lone \u escape leaves. Where it is
        // not, the whole-text read says which it was.
        const auto* bytes = reinterpret_cast<const unsigned char*>(str);
        unsigned char high = 0;
        for (std::size_t i = 0; i < length; ++i) high |= bytes[i];
        if (high < 0x80) return true;
        const std::string_view s(str, length);
        char32_t ignored;
        for (std::size_t pos = 0; pos < s.size();)
            if (!utf8::decode(s, pos, ignored)) return false;
        return true;
    }

    // Raw bytes were checked as UTF-8 already, so a surrogate here came from a \u escape.
    bool check_surrogates(const char* str, std::size_t length) {
        if (!_check_escapes) return true;
        const std::string_view s(str, length);
        for (std::size_t i = s.find('\xED'); i != std::string_view::npos; i = s.find('\xED', i + 1))
            if (i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xE0) == 0xA0)
                return fail(_base == nullptr ? 0 : static_cast<std::size_t>(str - _base) - 1,
                            "a \\u escape names a lone UTF-16 surrogate");
        return true;
    }

    Router _route;
    const char* _base;  ///< the text parsed in place, for offsets; nullptr when streamed
    const std::vector<Replaced>& _replaced;
    std::size_t _next_replaced = 0;
    bool _check_escapes;  ///< false when the text has no \u escape at all
    MappedText* _mapped = nullptr;
    const rapidjson::StringStream* _stream = nullptr;
    int _depth = 0;
    static inline const std::vector<Replaced> NONE;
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

class Ignored final : public Handler {
public:
    void null() override {}
    void boolean(bool) override {}
    void integer(std::string_view) override {}
    void real(double) override {}
    void string(std::string_view) override {}
    void begin_array() override {}
    void end_array() override {}
    void begin_object() override {}
    void key(std::string_view) override {}
    void end_object() override {}
};

rapidjson::ParseResult run(char* text, Adapter& adapter) {
    rapidjson::InsituStringStream stream(text);
    rapidjson::Reader reader;
    return reader.Parse<IN_PLACE>(stream, adapter);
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

// ValueBuilder: containers are built on a stack and added to their parent when they close.

void ValueBuilder::add(Value&& v) {
    if (_open.empty()) {
        _done = std::move(v);
        return;
    }
    Value& parent = _open.back().container;
    if (parent.is_array())
        parent.as_array().push_back(std::move(v));
    else
        parent.as_object().push_back(Member{std::move(_key), std::move(v)});
}

void ValueBuilder::null() { add(Value()); }
void ValueBuilder::boolean(bool b) { add(Value(b)); }
void ValueBuilder::integer(std::string_view digits) { add(Value::integer(std::string(digits))); }
void ValueBuilder::real(double d) { add(Value(d)); }
void ValueBuilder::string(std::string_view text) { add(Value(text)); }
void ValueBuilder::begin_array() { _open.push_back({Value(Array{}), std::move(_key)}); }
void ValueBuilder::begin_object() { _open.push_back({Value(Object{}), std::move(_key)}); }
void ValueBuilder::key(std::string_view name) { _key.assign(name); }

void ValueBuilder::end_array() {
    Open open = std::move(_open.back());
    _open.pop_back();
    _key = std::move(open.key);
    add(std::move(open.container));
}

void ValueBuilder::end_object() { end_array(); }

Value ValueBuilder::take() { return std::move(_done); }

namespace {

void replay_into(const Value& value, Router& route) {
    switch (value.kind()) {
        case Kind::null: route.null(); return;
        case Kind::boolean: route.boolean(value.as_bool()); return;
        case Kind::integer: route.integer(value.integer_text()); return;
        case Kind::real: route.real(value.as_real()); return;
        case Kind::string: route.string(value.as_string()); return;
        case Kind::array:
            route.begin_array();
            for (const Value& element : value.as_array()) replay_into(element, route);
            route.end_array();
            return;
        case Kind::object:
            route.begin_object();
            for (const Member& member : value.as_object()) {
                route.key(member.key);
                replay_into(member.value, route);
            }
            route.end_object();
            return;
    }
}

}  // namespace

void replay(const Value& value, Handler& handler) {
    Router route(handler);
    replay_into(value, route);
}

void read(std::string_view text, Handler& handler) {
    const Scan scanned = scan(text);
    if (scanned.invalid_utf8 != std::string_view::npos) fail_at(text, scanned.invalid_utf8, "invalid UTF-8");
    if (scanned.nul != std::string_view::npos) fail_at(text, scanned.nul, "NUL character");

    const std::size_t skip = text.substr(0, BOM.size()) == BOM ? BOM.size() : 0;
    const bool has_escapes = scanned.u_escape;
    std::vector<Replaced> replaced;
    std::string work;
    // In-place parsing writes into the text, so each pass gets a fresh copy, with the numbers
    // too big for the parser stood in for by a "0" and spaces of the same length.
    // The parser reads 16 aligned bytes at a time, up to 15 past the text's end: they must be
    // the copy's own.
    work.reserve(text.size() + 64);
    const auto fresh_copy = [&] {
        work.assign(text.substr(skip));
        for (const Replaced& r : replaced) {
            work[r.offset] = '0';
            std::fill_n(work.begin() + static_cast<std::ptrdiff_t>(r.offset) + 1, r.text.size() - 1, ' ');
        }
    };
    // Passes without the handler until the text parses, so that it gets its events once.
    Ignored ignored;
    for (;;) {
        fresh_copy();
        Adapter adapter(ignored, work.data(), replaced, has_escapes);
        const rapidjson::ParseResult result = run(work.data(), adapter);
        if (!result.IsError()) {
            fresh_copy();
            Adapter feeding(handler, work.data(), replaced, has_escapes);
            run(work.data(), feeding);
            return;
        }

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
        if (result.Code() == rapidjson::kParseErrorTermination && adapter.error_offset) {
            std::size_t at = *adapter.error_offset;
            if (at == std::string_view::npos) {  // at the bracket the parser has just taken
                at = offset;
                if (at > 0 && (text[skip + at - 1] == '[' || text[skip + at - 1] == '{')) --at;
            }
            fail_at(text, skip + at, adapter.error);
        }
        std::size_t at = offset;
        const std::string cause = syntax_error(text.substr(skip), at, result.Code());
        fail_at(text, skip + at, cause);
    }
}

Value parse(std::string_view text) {
    ValueBuilder builder;
    read(text, builder);
    return builder.take();
}

bool try_read(int fd, Handler& handler) {
    MappedText mapped(fd);
    if (mapped.text() == nullptr) return false;
    const std::string_view text(mapped.text(), mapped.size());
    MappedStream stream(text.data() + (text.substr(0, BOM.size()) == BOM ? BOM.size() : 0));
    Adapter adapter(handler, mapped, stream);
    rapidjson::Reader reader;
    // A NUL inside the text would look like its end to the parser.
    return !reader.Parse<STREAMED>(stream, adapter).IsError() && stream.src_ == text.data() + text.size();
}

}  // namespace core::json
