#include "tarvelune/core/json_writer.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "tarvelune/core/utf8.hpp"

namespace core::json {
namespace {

constexpr int INDENT = 4;

// Bytes that go out as they are: printable ASCII but the quote and the backslash.
constexpr std::array<bool, 256> PLAIN = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x7F; ++c) plain[c] = c != '"' && c != '\\';
    return plain;
}();

void append_u_escape(char32_t unit, std::string& out) {
    static constexpr char HEX[] = "0123456789abcdef";
    const char escape[6] = {'\\', 'u', HEX[(unit >> 12) & 0xF], HEX[(unit >> 8) & 0xF],
                            HEX[(unit >> 4) & 0xF], HEX[unit & 0xF]};
    out.append(escape, sizeof escape);
}

void new_line(int level, std::string& out) {
    // One append for the usual shallow levels.
    static constexpr std::string_view SPACES = "\n                                                                ";
    const std::size_t width = static_cast<std::size_t>(level) * INDENT;
    if (width < SPACES.size()) {
        out.append(SPACES.data(), width + 1);
        return;
    }
    out += '\n';
    out.append(width, ' ');
}

void write_value(const Value& value, int level, std::string& out) {
    switch (value.kind()) {
        case Kind::null: out += "null"; return;
        case Kind::boolean: out += value.as_bool() ? "true" : "false"; return;
        case Kind::integer: out += value.integer_text(); return;
        case Kind::real: write_real(value.as_real(), out); return;
        case Kind::string: write_string(value.as_string(), out); return;
        case Kind::array:
        case Kind::object: break;
    }
    if (level >= MAX_NESTING)
        throw std::invalid_argument("data nested deeper than " + std::to_string(MAX_NESTING) +
                                    " levels");
    if (value.is_array()) {
        const Array& array = value.as_array();
        if (array.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        for (std::size_t i = 0; i < array.size(); ++i) {
            if (i > 0) out += ',';
            new_line(level + 1, out);
            write_value(array[i], level + 1, out);
        }
        new_line(level, out);
        out += ']';
        return;
    }
    const Object& object = value.as_object();
    if (object.empty()) {
        out += "{}";
        return;
    }
    out += '{';
    for (std::size_t i = 0; i < object.size(); ++i) {
        if (i > 0) out += ',';
        new_line(level + 1, out);
        write_string(object[i].key, out);
        out += ": ";
        write_value(object[i].value, level + 1, out);
    }
    new_line(level, out);
    out += '}';
}

}  // namespace

void write(const Value& value, std::string& out, int level) { write_value(value, level, out); }

void write_line_break(int level, std::string& out) { new_line(level, out); }

void write_real(double value, std::string& out) {
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-Infinity" : "Infinity";
        return;
    }
    // Shortest round-trip digits in scientific form: [-]d[.ddd]e±XX.
    char buffer[32];
    const char* const end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    const std::string_view sci(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e = sci.find('e');
    int exponent = 0;
    std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
    if (exponent < -4 || exponent >= 16) {
        out += sci;  // already with a signed exponent of at least two digits
        return;
    }

    const bool negative = sci[0] == '-';
    char digits[24];
    std::size_t count = 0;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i)
        if (sci[i] != '.') digits[count++] = sci[i];
    if (negative) out += '-';
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out.append(digits, count);
        return;
    }
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (count <= whole) {
        out.append(digits, count);
        out.append(whole - count, '0');
        out += ".0";
    } else {
        out.append(digits, whole);
        out += '.';
        out.append(digits + whole, count - whole);
    }
}

void write_string(std::string_view text, std::string& out) {
    out += '"';
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t run = pos;
        while (run < text.size() && PLAIN[static_cast<unsigned char>(text[run])]) ++run;
        out.append(text.data() + pos, run - pos);
        pos = run;
        if (pos == text.size()) break;

        const char c = text[pos];
        switch (c) {
            case '"': out += "\\\""; ++pos; continue;
            case '\\': out += "\\\\"; ++pos; continue;
            case '\n': out += "\\n"; ++pos; continue;
            case '\r': out += "\\r"; ++pos; continue;
            case '\t': out += "\\t"; ++pos; continue;
            case '\b': out += "\\b"; ++pos; continue;
            case '\f': out += "\\f"; ++pos; continue;
            default: break;
        }
        char32_t cp = 0;
        if (!utf8::decode(text, pos, cp)) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02x", static_cast<unsigned char>(text[pos]));
            throw std::invalid_argument(std::string("a string is not valid UTF-8 (byte ") + byte +
                                        " at offset " + std::to_string(pos) + ")");
        }
        if (cp < 0x10000) {
            append_u_escape(cp, out);
        } else {
            cp -= 0x10000;
            append_u_escape(0xD800 + (cp >> 10), out);
            append_u_escape(0xDC00 + (cp & 0x3FF), out);
        }
    }
    out += '"';
}

}  // namespace core::json
