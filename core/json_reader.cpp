#include "tarvelune/core/json_reader.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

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
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "internal/json_input.hpp"
#include "internal/utf8.hpp"

namespace core::json {
namespace {

// The text as the parser reads it, with a NUL after its last byte. A type of its own so that it
// skips whitespace its own way (below): a save is mostly indentation, in runs of 5 to 30 bytes;
// and so that its numbers are read our own way (further below): exactly, however long, in one
// pass, where they stand.
struct TextStream : rapidjson::StringStream {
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
inline void rapidjson::SkipWhitespace(core::json::TextStream& is) {
    is.src_ = core::json::skip_whitespace(is.src_);
}

namespace core::json {
namespace {

// Numbers reach the adapter as their raw text, so integers keep every digit and reals are
// rounded once, exactly, by from_chars. The parser recurses (its iterative mode is much slower),
// but the adapter stops it at MAX_NESTING levels, which runs in well under half a megabyte of
// stack. The text is not checked as UTF-8 beforehand: outside strings any byte above ASCII is a
// syntax error anyway, and the adapter checks the strings that hold one.
constexpr unsigned FLAGS = rapidjson::kParseNanAndInfFlag | rapidjson::kParseNumbersAsStringsFlag;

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

// The SIGBUS guard of a mapped parse. Pages of a file that another program cuts short while it
// is mapped are taken away, and reading one raises SIGBUS. The handler, installed once, puts
// zeros in their place instead, from the faulting page to the end of the map, which the parser
// takes as the end of the text, and notes it; the parse then stops as usual, with no jump
// across its frames, and the read is refused as a change. A fault anywhere else goes to the
// handler there was before.
struct Guard {
    char* begin;
    char* end;
    std::size_t page;
    volatile sig_atomic_t cut;
};
constinit thread_local Guard* guarded = nullptr;
struct sigaction previous_sigbus {};

void on_sigbus(int signal, siginfo_t* info, void* context) {
    const int saved_errno = errno;
    Guard* const guard = guarded;
    char* const at = static_cast<char*>(info->si_addr);
    if (guard != nullptr && info->si_code > 0 && at >= guard->begin && at < guard->end) {
        char* const page = guard->begin + static_cast<std::size_t>(at - guard->begin) / guard->page * guard->page;
        if (::mmap(page, static_cast<std::size_t>(guard->end - page), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                   0) != MAP_FAILED) {
            guard->cut = 1;
            errno = saved_errno;
            return;
        }
    }
    errno = saved_errno;
    if ((previous_sigbus.sa_flags & SA_SIGINFO) != 0) return previous_sigbus.sa_sigaction(signal, info, context);
    if (previous_sigbus.sa_handler == SIG_IGN) return;
    if (previous_sigbus.sa_handler != SIG_DFL) return previous_sigbus.sa_handler(signal);
    // As if there were no handler: a fault happens again on return, and kills; a sent signal
    // is raised again, to be delivered once this handler returns.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigemptyset(&fallback.sa_mask);
    ::sigaction(SIGBUS, &fallback, nullptr);
    if (info->si_code <= 0) ::raise(SIGBUS);
}

void install_sigbus_guard() {
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_sigaction = on_sigbus;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        ::sigemptyset(&action.sa_mask);
        return ::sigaction(SIGBUS, &action, &previous_sigbus) == 0;
    }();
    if (!installed) throw std::system_error(errno, std::generic_category());
}

// The file mapped into memory with a NUL after its last byte, as the parser reads a string.
// Pages the parser has left behind are given back as it goes, so only a window of the text is
// ever resident, however large the file. While it lives, the thread's SIGBUS guard covers it.
class MappedText {
public:
    explicit MappedText(int fd) : _fd(fd) {
        if (::fstat(fd, &_before) != 0) throw std::system_error(errno, std::generic_category());
        if (!S_ISREG(_before.st_mode)) throw std::system_error(EINVAL, std::generic_category());
        if (_before.st_size <= 0) return;  // an empty text, with no map
        _size = static_cast<std::size_t>(_before.st_size);
        const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        install_sigbus_guard();
        // One byte more than the file, rounded to whole pages: zeros past the end of the file.
        _length = (_size + 1 + page - 1) / page * page;
        void* area = ::mmap(nullptr, _length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (area == MAP_FAILED) throw std::system_error(errno, std::generic_category());
        if (::mmap(area, _size, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0) == MAP_FAILED) {
            const int error = errno;
            ::munmap(area, _length);
            throw std::system_error(error, std::generic_category());
        }
        ::madvise(area, _size, MADV_SEQUENTIAL);
        _text = static_cast<char*>(area);
        _released = _text;
        _page = page;
        _guard = {_text, _text + _length, page, 0};
        _outer = std::exchange(guarded, &_guard);
    }
    ~MappedText() {
        if (_text == nullptr) return;
        guarded = _outer;
        ::munmap(_text, _length);
    }
    MappedText(const MappedText&) = delete;
    MappedText& operator=(const MappedText&) = delete;

    /// The text, NUL-terminated; "" for an empty file.
    const char* text() const { return _text != nullptr ? _text : ""; }
    std::size_t size() const { return _size; }

    /// Whether the file was cut short, or written to, since it was mapped.
    bool changed() const {
        if (_guard.cut != 0) return true;
        struct stat now {};
        if (::fstat(_fd, &now) != 0) return true;
        return now.st_size != _before.st_size || now.st_mtim.tv_sec != _before.st_mtim.tv_sec ||
               now.st_mtim.tv_nsec != _before.st_mtim.tv_nsec;
    }

    /// Gives back the whole pages before `at`, some megabytes at a time.
    void release_before(const char* at) {
        constexpr std::ptrdiff_t STEP = 8 << 20;
        if (at - _released < STEP) return;
        char* const to = _text + static_cast<std::size_t>(at - _text) / _page * _page;
        ::madvise(_released, static_cast<std::size_t>(to - _released), MADV_DONTNEED);
        _released = to;
    }

private:
    int _fd;
    struct stat _before {};
    char* _text = nullptr;
    char* _released = nullptr;
    std::size_t _size = 0;
    std::size_t _length = 0;
    std::size_t _page = 4096;
    Guard _guard{};
    Guard* _outer = nullptr;  ///< the guard this one stands in for while it lives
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
// checked as UTF-8, nesting bounded, and the text behind the parser let go.
class Adapter : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Adapter> {
public:
    Adapter(Handler& handler, const TextStream& stream, MappedText* mapped)
        : _route(handler), _stream(stream), _mapped(mapped) {}

    bool Null() { return _route.null(), true; }
    bool Bool(bool b) { return _route.boolean(b), true; }

    // `str` is the number's text where it stands, as the grammar took it (see ParseNumber below).
    bool RawNumber(const char* str, rapidjson::SizeType length, bool /*copy*/) {
        const std::string_view text(str, length);
        const char first = text[text[0] == '-' ? 1 : 0];
        if (first == 'N' || first == 'I') {
            constexpr double inf = std::numeric_limits<double>::infinity();
            if (text == "NaN") return _route.real(std::numeric_limits<double>::quiet_NaN()), true;
            if (text == "Infinity") return _route.real(inf), true;
            if (text == "-Infinity") return _route.real(-inf), true;
            return fail(offset_of(str), not_a_number(text));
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
    std::size_t offset_of(const char* at) const { return static_cast<std::size_t>(at - _stream.head_); }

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
        if (_mapped != nullptr) _mapped->release_before(_stream.src_);
    }

    // A string with any byte above ASCII must be strict UTF-8, which also refuses the surrogates
    // a lone \u escape leaves. Raw bytes that are not UTF-8 are found and reported where they
    // stand once the parse has stopped (see explain), so a refusal here that they do not explain
    // is an escape's: it is put at the string's opening quote.
    bool check_string(const char* str, std::size_t length) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(str);
        unsigned char high = 0;
        for (std::size_t i = 0; i < length; ++i) high |= bytes[i];
        if (high < 0x80) return true;
        const std::string_view s(str, length);
        char32_t ignored;
        for (std::size_t pos = 0; pos < s.size();)
            if (!utf8::decode(s, pos, ignored)) return fail(opening_quote(), "a \\u escape names a lone UTF-16 surrogate");
        return true;
    }

    // The quote that opens the string the parser has just read (it stands just past its closing
    // quote): the first quote before that one with an even run of backslashes before it.
    std::size_t opening_quote() const {
        const char* head = _stream.head_;
        const char* at = _stream.src_ - 1;
        while (at > head) {
            --at;
            if (*at != '"') continue;
            const char* b = at;
            while (b > head && b[-1] == '\\') --b;
            if ((at - b) % 2 == 0) break;
        }
        return offset_of(at);
    }

    Router _route;
    const TextStream& _stream;
    MappedText* _mapped;  ///< nullptr for text that is not a mapped file
    int _depth = 0;
};

}  // namespace
}  // namespace core::json

// Numbers are read here rather than by the parser, which refuses those beyond its range (an
// integer of some 310 digits, an exponent past 308) and would need a second pass to take them.
// The JSON grammar, plus the parser's own words (NaN, Inf, Infinity, which the adapter narrows
// to NaN, Infinity and -Infinity), with the parser's error codes at the parser's offsets. The
// number goes to the adapter as the text it is, where it stands.
template <>
template <>
inline void rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, rapidjson::CrtAllocator>::ParseNumber<
    core::json::FLAGS, core::json::TextStream, core::json::Adapter>(core::json::TextStream& is, core::json::Adapter& handler) {
    const char* const start = is.src_;
    const char* p = start;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto word = [&p](const char* w) {
        for (; *w != '\0'; ++w, ++p)
            if (*p != *w) return false;
        return true;
    };
    const auto error = [&](ParseErrorCode code, const char* at) {
        is.src_ = at;
        SetParseError(code, static_cast<std::size_t>(at - is.head_));
    };
    if (*p == '-') ++p;
    if (*p == '0') {
        ++p;
    } else if (*p >= '1' && *p <= '9') {
        while (digit(*p)) ++p;
    } else if (*p == 'N') {
        if (!word("NaN")) return error(kParseErrorValueInvalid, p);
    } else if (*p == 'I') {
        if (!word("Inf") || (*p == 'i' && !word("inity"))) return error(kParseErrorValueInvalid, p);
    } else {
        return error(kParseErrorValueInvalid, p);
    }
    if (*p == '.') {
        ++p;
        if (!digit(*p)) return error(kParseErrorNumberMissFraction, p);
        while (digit(*p)) ++p;
    }
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-') ++p;
        if (!digit(*p)) return error(kParseErrorNumberMissExponent, p);
        while (digit(*p)) ++p;
    }
    is.src_ = p;
    if (!handler.RawNumber(start, static_cast<SizeType>(p - start), false))
        SetParseError(kParseErrorTermination, static_cast<std::size_t>(start - is.head_));
}

namespace core::json {
namespace {
// What a refused text holds that the parser does not say, in one pass over it.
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

[[noreturn]] void fail_at(std::string_view text, std::size_t offset, const std::string& cause) {
    const Position p = position_of(text, offset);
    throw ParseError(p.line, p.column, cause);
}

// Why the parse of `text` stopped, or what it left unread, said from the same text: raw bytes
// that are not UTF-8 first, then a NUL (the parser takes one for the end), then the parser's or
// the adapter's own cause.
[[noreturn]] void explain(std::string_view text, std::size_t skip, const rapidjson::ParseResult& result, const Adapter& adapter) {
    const Scan scanned = scan(text);
    if (scanned.invalid_utf8 != std::string_view::npos) fail_at(text, scanned.invalid_utf8, "invalid UTF-8");
    if (scanned.nul != std::string_view::npos) fail_at(text, scanned.nul, "NUL character");
    const std::string_view parsed = text.substr(skip);
    const std::size_t offset = result.Offset();  // from the start of the parsed text
    if (result.Code() == rapidjson::kParseErrorTermination && adapter.error_offset) {
        std::size_t at = *adapter.error_offset;
        if (at == std::string_view::npos) {  // at the bracket the parser has just taken
            at = offset;
            if (at > 0 && (parsed[at - 1] == '[' || parsed[at - 1] == '{')) --at;
        }
        fail_at(text, skip + at, adapter.error);
    }
    std::size_t at = offset;
    const std::string cause = syntax_error(parsed, at, result.Code());
    fail_at(text, skip + at, cause);
}

// The one way text is read: `text` ends with a NUL, which is not part of it.
void read_text(std::string_view text, Handler& handler, MappedText* mapped) {
    const std::size_t skip = text.substr(0, BOM.size()) == BOM ? BOM.size() : 0;
    TextStream stream(text.data() + skip);
    Adapter adapter(handler, stream, mapped);
    rapidjson::Reader reader;
    const rapidjson::ParseResult result = reader.Parse<FLAGS>(stream, adapter);
    if (result.IsError() || stream.src_ != text.data() + text.size()) explain(text, skip, result, adapter);
}

}  // namespace

FileChanged::FileChanged() : std::runtime_error("the file changed while it was read") {}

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
    // The NUL after the text, and whitespace is looked at 16 bytes at a time: zeros that far.
    std::string copy(text.size() + 16, '\0');
    text.copy(copy.data(), text.size());
    read_text(std::string_view(copy.data(), text.size()), handler, nullptr);
}

Value parse(std::string_view text) {
    ValueBuilder builder;
    read(text, builder);
    return builder.take();
}

namespace {

// A file on a system that cannot map it (a network or user-space file system with direct I/O)
// is read whole instead, through the same parse; a change while it is read is found the same way.
void read_unmappable_file(int fd, Handler& handler) {
    struct stat before {};
    if (::fstat(fd, &before) != 0) throw std::system_error(errno, std::generic_category());
    // The NUL after the text, and whitespace is looked at 16 bytes at a time: zeros that far.
    std::string text(static_cast<std::size_t>(before.st_size) + 16, '\0');
    std::size_t got = 0;
    while (got < static_cast<std::size_t>(before.st_size)) {
        const ssize_t n = ::pread(fd, text.data() + got, static_cast<std::size_t>(before.st_size) - got, off_t(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::system_error(errno, std::generic_category());
        if (n == 0) throw FileChanged();  // cut short since it was looked at
        got += static_cast<std::size_t>(n);
    }
    const auto changed = [&] {
        struct stat now {};
        return ::fstat(fd, &now) != 0 || now.st_size != before.st_size ||
               now.st_mtim.tv_sec != before.st_mtim.tv_sec || now.st_mtim.tv_nsec != before.st_mtim.tv_nsec;
    };
    try {
        read_text(std::string_view(text.data(), got), handler, nullptr);
    } catch (const ParseError&) {
        if (changed()) throw FileChanged();
        throw;
    }
    if (changed()) throw FileChanged();
}

}  // namespace

void read_file(int fd, Handler& handler) {
    std::optional<MappedText> maybe;
    try {
        maybe.emplace(fd);
    } catch (const std::system_error& error) {
        if (error.code() != std::errc::no_such_device) throw;
        return read_unmappable_file(fd, handler);
    }
    MappedText& mapped = *maybe;
    try {
        read_text(std::string_view(mapped.text(), mapped.size()), handler, &mapped);
    } catch (const ParseError&) {
        if (mapped.changed()) throw FileChanged();
        throw;
    }
    if (mapped.changed()) throw FileChanged();
}

}  // namespace core::json
