/*
 * Writes JSON text with one element or member per line into a growing buffer, of which only the
 * first _used bytes count. Values pass through _before_value, which writes the separator they
 * need, and _frames holds the element count of each open container to decide on commas. Long
 * arrays can be written in parts: continue_array makes a writer that carries on at the same depth,
 * and splice_elements records finished text by reference. take returns the pieces in order and
 * take_text one string.
 */
#include "tarvelune/core/json_writer.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "internal/utf8.hpp"
#include "tarvelune/core/real_chars.hpp"

namespace core::json {
namespace {

namespace utf8 = core::internal::utf8;

constexpr std::size_t INDENT = 4;

// Bytes that go out as they are: printable ASCII but the quote and the backslash.
constexpr std::array<bool, 256> PLAIN = [] {
    // DEL and the bytes from 0x80 up stay false, so they are escaped and strings come out as pure
    // ASCII.
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x7F; ++c) plain[c] = c != '"' && c != '\\';
    return plain;
}();

// The escape of one UTF-16 unit, "\u00e9", into `at`.
void u_escape(char32_t unit, char* at) {
    // Writes exactly six bytes with no terminator; unit must be below 0x10000, as higher bits are
    // dropped.
    static constexpr char HEX[] = "0123456789abcdef";
    const char escape[6] = {'\\', 'u', HEX[(unit >> 12) & 0xF], HEX[(unit >> 8) & 0xF],
                            HEX[(unit >> 4) & 0xF], HEX[unit & 0xF]};
    std::memcpy(at, escape, sizeof escape);
}

// The shortest round-trip form of a finite or not real, with a decimal point or an exponent,
// into `out` (32 bytes); returns its length.
std::size_t format_real(double value, char* out) {
    const auto copy = [out](std::string_view text) {
        std::memcpy(out, text.data(), text.size());
        return text.size();
    };
    if (std::isnan(value)) return copy("NaN");
    if (std::isinf(value)) return copy(value < 0 ? "-Infinity" : "Infinity");
    // Shortest round-trip digits in scientific form: [-]d[.ddd]e±XX.
    char buffer[32];
    const char* const end =
        core::real_to_chars_scientific(buffer, buffer + sizeof buffer, value).ptr;
    const std::string_view sci(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e = sci.find('e');
    int exponent = 0;
    // std::from_chars does not accept a leading '+', so it is stepped over.
    std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
    // 1e16 stays "1e+16", and its exponent still marks it as a real when read back.
    if (exponent < -4 || exponent >= 16) return copy(sci);  // already with a signed exponent of two digits or more

    const bool negative = sci[0] == '-';
    // Room enough: the shortest round-trip form of a double has at most 17 digits.
    char digits[24];
    std::size_t count = 0;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i)
        if (sci[i] != '.') digits[count++] = sci[i];
    std::string text;
    if (negative) text += '-';
    // 0.00015 is "1.5e-04": exponent -4 gives three zeros after "0.", then the digits 15.
    if (exponent < 0) {
        text += "0.";
        text.append(static_cast<std::size_t>(-exponent - 1), '0');
        text.append(digits, count);
        return copy(text);
    }
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    // 100 is "1e+02": one digit, three whole places, so two zeros are added. The ".0" keeps it
    // from reading back as an integer.
    if (count <= whole) {
        text.append(digits, count);
        text.append(whole - count, '0');
        text += ".0";
    } else {
        // 1234.5 is "1.2345e+03": five digits, of which four come before the point.
        text.append(digits, whole);
        text += '.';
        text.append(digits + whole, count - whole);
    }
    return copy(text);
}

}  // namespace

// level is how deep the text already sits in what surrounds it; it adds to the indentation and
// counts towards MAX_NESTING.
Writer::Writer(int level) : _base_level(level) { _frames.reserve(8); }

// At least doubling keeps the cost of repeated growth low. Resizing may move the buffer, so a
// pointer from _room must not be used after another call that can grow it.
void Writer::_grow(std::size_t n) { _out.resize(std::max(2 * _out.size(), _used + n + 4096)); }

void Writer::_put(const char* text, std::size_t n) {
    std::memcpy(_room(n), text, n);
    _used += n;
}

void Writer::_separator(bool comma, std::size_t level) {
    // A comma if wanted, a line end and the indentation: for the usual levels, one copy of a
    // fixed length (a variable one costs more than the bytes), of which only the start counts.
    static constexpr std::size_t COPIED = 64;
    // One byte longer than the copy, so that starting at 1 to leave out the comma still has 64
    // bytes to read.
    static constexpr auto BREAK = [] {
        std::array<char, COPIED + 1> text{};
        text.fill(' ');
        text[0] = ',';
        text[1] = '\n';
        return text;
    }();
    const std::size_t width = level * INDENT;
    // Holds up to level 15, where 60 spaces and two more bytes make 62. The copy needs all 64
    // bytes of room even when few are kept; later output overwrites the rest.
    if (width + 2 <= COPIED) {
        std::memcpy(_room(COPIED), BREAK.data() + !comma, COPIED);
        _used += width + 1 + comma;
        return;
    }
    if (comma) _put(',');
    _put('\n');
    std::memset(_room(width), ' ', width);
    _used += width;
}

// A value after a key stays on its line, and key has already counted the member; a value outside
// any container needs no separator.
void Writer::_before_value() {
    if (_after_key) {
        _after_key = false;
        return;
    }
    if (_frames.empty()) return;
    Frame& frame = _frames.back();
    _separator(frame.count++ > 0, static_cast<std::size_t>(_base_level) + _frames.size());
}

void Writer::_put_string(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && PLAIN[static_cast<unsigned char>(text[pos])]) ++pos;
    // Room for the text and both quotes is taken once, so the whole string is one copy.
    if (pos == text.size()) {  // the usual case: nothing to escape
        char* at = _room(text.size() + 2);
        at[0] = '"';
        std::memcpy(at + 1, text.data(), text.size());
        at[text.size() + 1] = '"';
        _used += text.size() + 2;
        return;
    }
    _put('"');
    _put(text.data(), pos);
    // Each turn copies a run of plain bytes, then escapes the one character that ended it.
    while (pos < text.size()) {
        std::size_t run = pos;
        while (run < text.size() && PLAIN[static_cast<unsigned char>(text[run])]) ++run;
        _put(text.data() + pos, run - pos);
        pos = run;
        if (pos == text.size()) break;

        const char c = text[pos];
        switch (c) {
            case '"': _put("\\\"", 2); ++pos; continue;
            case '\\': _put("\\\\", 2); ++pos; continue;
            case '\n': _put("\\n", 2); ++pos; continue;
            case '\r': _put("\\r", 2); ++pos; continue;
            case '\t': _put("\\t", 2); ++pos; continue;
            case '\b': _put("\\b", 2); ++pos; continue;
            case '\f': _put("\\f", 2); ++pos; continue;
            default: break;
        }
        char32_t cp = 0;
        // A failure must leave pos on the bad byte, which the message reports. The output already
        // holds the start of the string by then.
        if (!utf8::decode(text, pos, cp)) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02x", static_cast<unsigned char>(text[pos]));
            throw UnwritableValue(std::string("a string is not valid UTF-8 (byte ") + byte + " at offset " +
                             std::to_string(pos) + ")");
        }
        if (cp < 0x10000) {
            u_escape(cp, _room(6));
            _used += 6;
        } else {
            // Beyond 16 bits a character takes a surrogate pair: U+1F600 less 0x10000 is 0xF600,
            // whose upper bits give d83d and lower ten bits de00.
            cp -= 0x10000;
            char* at = _room(12);
            u_escape(0xD800 + (cp >> 10), at);
            u_escape(0xDC00 + (cp & 0x3FF), at + 6);
            _used += 12;
        }
    }
    _put('"');
}

void Writer::_put_real(double d) {
    // Asks for the most format_real may need and then counts only what it wrote.
    char* at = _room(32);
    _used += format_real(d, at);
}

void Writer::null() {
    _before_value();
    _put("null", 4);
}

void Writer::boolean(bool b) {
    _before_value();
    if (b)
        _put("true", 4);
    else
        _put("false", 5);
}

void Writer::integer(std::int64_t i) {
    _before_value();
    char* at = _room(24);
    // to_chars writes straight into the buffer, so the new length is the distance from its start.
    _used = static_cast<std::size_t>(std::to_chars(at, at + 24, i).ptr - _out.data());
}

// Writes the digits as they are, without a check; the caller must pass a valid JSON integer.
void Writer::integer(std::string_view digits) {
    _before_value();
    _put(digits);
}

void Writer::real(double d) {
    _before_value();
    _put_real(d);
}

void Writer::string(std::string_view text) {
    _before_value();
    _put_string(text);
}

void Writer::_open(char bracket) {
    _before_value();
    // The level before the push is compared, so with a base level of 0 the 1000th container opens
    // and the 1001st is refused.
    if (static_cast<std::size_t>(_base_level) + _frames.size() >= static_cast<std::size_t>(MAX_NESTING))
        throw UnwritableValue("data nested deeper than " + std::to_string(MAX_NESTING) + " levels");
    _frames.push_back({0});
    _put(bracket);
}

// A container must be open. An empty one closes on the same line, as "[]"; otherwise the frame is
// popped first so that the bracket lines up with the line that opened it.
void Writer::_close(char bracket) {
    const bool empty = _frames.back().count == 0;
    _frames.pop_back();
    if (!empty) _separator(false, static_cast<std::size_t>(_base_level) + _frames.size());
    _put(bracket);
}

void Writer::begin_array() { _open('['); }
void Writer::end_array() { _close(']'); }
void Writer::begin_object() { _open('{'); }
void Writer::end_object() { _close('}'); }

// Needs an open object. The member is counted here, and _after_key keeps its value from being
// counted again.
void Writer::key(std::string_view name) {
    Frame& frame = _frames.back();
    _separator(frame.count++ > 0, static_cast<std::size_t>(_base_level) + _frames.size());
    _put_string(name);
    _put(": ", 2);
    _after_key = true;
}

// Needs an open array. The new writer starts with no text, but with written as its count, so its
// first element begins with a comma if any came before.
Writer Writer::continue_array(std::size_t written) const {
    Writer next(_base_level);
    next._frames = _frames;
    next._frames.back().count = written;
    return next;
}

// Only the place and the view are stored, so the text must outlive the use of what take returns.
// The pieces must bring their own separators; count makes the next element here start with a
// comma.
void Writer::splice_elements(std::span<const std::string_view> text, std::size_t count) {
    for (const std::string_view piece : text)
        if (!piece.empty()) _splices.push_back({_used, piece});
    _frames.back().count += count;
}

// The views point into this writer's buffer and the spliced texts, so the writer must stay alive
// and unchanged while they are used.
std::vector<std::string_view> Writer::take() {
    _out.resize(_used);
    std::vector<std::string_view> pieces;
    pieces.reserve(2 * _splices.size() + 1);
    std::size_t from = 0;
    for (const Splice& s : _splices) {
        // Two splices at the same place have nothing between them, and no empty piece is added.
        if (s.at > from) pieces.emplace_back(_out.data() + from, s.at - from);
        pieces.push_back(s.text);
        from = s.at;
    }
    if (_out.size() > from) pieces.emplace_back(_out.data() + from, _out.size() - from);
    return pieces;
}

std::string Writer::take_text() {
    _out.resize(_used);
    // Without splices the buffer itself is moved out, with no copy.
    if (_splices.empty()) return std::move(_out);
    std::string joined;
    for (const std::string_view piece : take()) joined += piece;
    return joined;
}

}  // namespace core::json
