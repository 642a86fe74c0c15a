/** @file The text as the reader's parser reads it: whitespace skipped a block at a time, and
 * numbers kept from the parser's own grammar, to be read exactly, however long, where they stand. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace core::json::internal {

/// The first byte at or after `p` that is not JSON whitespace; the text ends with a NUL. Looks
/// at 16 bytes at a time, so that a run of indentation (a save is mostly that, in runs of 5 to
/// 30 bytes) is mostly one step, but never across the end of a page: the page after the one
/// that holds the NUL may not be mapped.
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

/// Whether `c` may start a number: a minus, a digit, or the N and I of NaN and Infinity.
/// One look at a mask, with no load: it is asked before every token, on the character the
/// whitespace step has just found.
inline bool starts_number(char c) {
    constexpr std::uint64_t STARTS = [] {
        std::uint64_t bits = 0;
        for (const char s : std::string_view("-0123456789NI")) bits |= std::uint64_t{1} << (s - '-');
        return bits;
    }();
    // Past N, and below the minus: the quote, the comma, the brackets and the braces leave at once.
    const unsigned from_minus = static_cast<unsigned>(static_cast<unsigned char>(c)) - unsigned{'-'};
    return from_minus <= unsigned{'N' - '-'} && ((STARTS >> from_minus) & 1) != 0;
}

/// What the number grammar makes of the text at a number's first character.
struct LexedNumber {
    enum class Kind {
        integer,             ///< digits alone, with a sign or not
        real,                ///< with a fraction or an exponent
        word,                ///< NaN, Inf or Infinity, with anything the grammar allows around it: the adapter judges it
        no_value,            ///< no number starts there: a sign alone, a misspelt word
        no_fraction_digit,   ///< a decimal point with no digit after it
        no_exponent_digit,   ///< an exponent with no digit
    };
    Kind kind;
    const char* at;  ///< past a number's last character, or where the fault is
};

/// The JSON number grammar, plus the words the parser itself would take (NaN, Inf, Infinity,
/// which the adapter narrows to NaN, Infinity and -Infinity), from `p`, in the text that ends
/// with a NUL. The faults are those the parser finds, at the places it finds them.
inline LexedNumber lex_number(const char* p) {
    using Kind = LexedNumber::Kind;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto word = [&p](const char* w) {
        for (; *w != '\0'; ++w, ++p)
            if (*p != *w) return false;
        return true;
    };
    Kind kind = Kind::integer;
    if (*p == '-') ++p;
    if (*p == '0') {
        ++p;
    } else if (*p >= '1' && *p <= '9') {
        while (digit(*p)) ++p;
    } else if (*p == 'N') {
        if (!word("NaN")) return {Kind::no_value, p};
        kind = Kind::word;
    } else if (*p == 'I') {
        if (!word("Inf") || (*p == 'i' && !word("inity"))) return {Kind::no_value, p};
        kind = Kind::word;
    } else {
        return {Kind::no_value, p};
    }
    if (*p == '.') {
        ++p;
        if (!digit(*p)) return {Kind::no_fraction_digit, p};
        while (digit(*p)) ++p;
        if (kind == Kind::integer) kind = Kind::real;
    }
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-') ++p;
        if (!digit(*p)) return {Kind::no_exponent_digit, p};
        while (digit(*p)) ++p;
        if (kind == Kind::integer) kind = Kind::real;
    }
    return {kind, p};
}

/// The text as RapidJSON's reader reads it, through the reading half of its stream concept
/// (Peek, Take, Tell), with a NUL after its last byte. skip_whitespace() is the reader's
/// SkipWhitespace for this stream: the reader calls it before every value and every token.
///
/// The reader's own number grammar refuses numbers beyond its range (an integer of some 310
/// digits, an exponent past 308), which this format keeps. So the reader never sees a number:
/// where skip_whitespace() finds a number's first character, it shows the reader the stand-in
/// "0" in its place, which the reader takes as the integer 0, or refuses where it wants a token,
/// as it would the number. Its handler then takes the real number with take_number(), which
/// reads it from the text with lex_number() and moves the stream past it. Tell() counts in the
/// real text: on the stand-in, it is where the number starts.
class TextStream {
public:
    using Ch = char;

    /// `text` ends with a NUL, which is not part of it.
    explicit TextStream(const char* text) : _begin(text), _at(text) {}

    Ch Peek() const { return *_at; }
    Ch Take() { return *_at++; }
    std::size_t Tell() const { return static_cast<std::size_t>((_at == STAND_IN ? _number : _at) - _begin); }
    // The writing half of the concept, for a parse in place, which this stream is never given;
    // the reader's code names it all the same.
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) {}
    std::size_t PutEnd(Ch*) { return 0; }

    /// Always inline: it runs before every token (out of line at some of the parser's call
    /// sites, where GCC put it, it cost a tenth of the reader's time).
    [[gnu::always_inline]] void skip_whitespace() {
        _at = internal::skip_whitespace(_at);
        if (starts_number(*_at)) {
            _number = _at;
            _at = STAND_IN;
        }
    }

    /// Whether the reader has just taken the stand-in, and nothing after it.
    bool took_stand_in() const { return _at == STAND_IN + 1; }

    /// A number's kind, and its text as it stands (for a fault, up to the fault).
    struct Number {
        LexedNumber::Kind kind;
        std::string_view text;
    };
    /// The number the reader has just taken as its stand-in; the stream goes on after it.
    Number take_number() {
        const LexedNumber lexed = lex_number(_number);
        _at = lexed.at;
        return {lexed.kind, {_number, static_cast<std::size_t>(lexed.at - _number)}};
    }

    /// The first byte of the text.
    const char* begin() const { return _begin; }
    /// Where the reader stands in the text: past the last character it took.
    const char* position() const { return _at; }

private:
    /// A number, as the reader takes it; the NUL after it ends it.
    static constexpr char STAND_IN[] = "0";

    const char* _begin;
    const char* _at;                ///< in the text, or on the stand-in or just past it
    const char* _number = nullptr;  ///< where the last number shown as the stand-in starts
};

}  // namespace core::json::internal
