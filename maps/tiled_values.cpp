/*
 * Turns the text of single values from a map, tileset or template file into numbers, colours and
 * enum values. Text that does not fit throws a Refusal that quotes it but knows neither file nor
 * place; the caller adds those. Empty text counts as absent for colours and for names with a
 * default, but is refused as a number, a boolean or an orientation.
 */
#include "internal/tiled_values.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

#include "tarvelune/core/real_chars.hpp"

#include "internal/refusal.hpp"

namespace maps::internal {
namespace {

// Gives -1 for a character that is no hex digit, so callers must test the sign before they use it.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The first entry of `names` is what an empty text means, so moving another entry to the front
// changes how files that leave the value out are read. Names match exactly, case included.
template <typename Enum, std::size_t N>
Enum parse_name(std::string_view text, const std::pair<std::string_view, Enum> (&names)[N], std::string_view what) {
    if (text.empty()) return names[0].second;
    for (const auto& [name, value] : names)
        if (text == name) return value;
    throw Refusal("unknown " + std::string(what) + " " + in_quotes(text));
}

}  // namespace

// Keeps a message short and on one line: 40 bytes at most are shown, then "...", and a control
// byte is spelled out, a line feed as \x0a. Bytes from 0x80 up pass unchanged, so UTF-8 text stays
// readable.
std::string in_quotes(std::string_view text) {
    constexpr std::size_t SHOWN = 40;
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size() && i < SHOWN; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            static constexpr char HEX[] = "0123456789abcdef";
            out += "\\x";
            out += HEX[c >> 4];
            out += HEX[c & 15];
        } else {
            out += char(c);
        }
    }
    if (text.size() > SHOWN) out += "...";
    return out + "\"";
}

std::optional<gfx::Rgba> parse_color(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::string_view digits = text;
    if (digits.front() == '#') digits.remove_prefix(1);
    if (digits.size() != 6 && digits.size() != 8) throw Refusal(in_quotes(text) + " is not a colour (#AARRGGBB or #RRGGBB)");
    // Held as alpha, red, green, blue. Six digits start at index 1 and leave alpha at 255:
    // "#ff8000" gives 255, 255, 128, 0. Eight start at 0: "#80ff0000" gives 128, 255, 0, 0, which
    // is red 255 with alpha 128.
    std::uint8_t bytes[4] = {255, 0, 0, 0};
    const std::size_t first = digits.size() == 8 ? 0 : 1;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int high = hex_digit(digits[i]), low = hex_digit(digits[i + 1]);
        if (high < 0 || low < 0) throw Refusal(in_quotes(text) + " is not a colour (#AARRGGBB or #RRGGBB)");
        bytes[first + i / 2] = std::uint8_t(high * 16 + low);
    }
    return gfx::Rgba{bytes[1], bytes[2], bytes[3], bytes[0]};
}

std::int64_t parse_integer(std::string_view text, std::int64_t least, std::int64_t most) {
    std::string_view digits = text;
    // std::from_chars takes a minus sign but not a plus.
    if (digits.starts_with('+')) digits.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Asked before the range, so "12abc" is not a whole number, while "300" with limits 0 and 255,
    // or a number too long for 64 bits, is told the limits.
    if (digits.empty() || error == std::errc::invalid_argument || end != digits.data() + digits.size())
        throw Refusal(in_quotes(text) + " is not a whole number");
    if (error == std::errc::result_out_of_range || value < least || value > most)
        throw Refusal(in_quotes(text) + " is not from " + std::to_string(least) + " to " + std::to_string(most));
    return value;
}

double parse_real(std::string_view text) {
    std::string_view digits = text;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = core::real_from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must be the number, and a finite one, so callers need not look for infinity
    // or NaN.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value))
        throw Refusal(in_quotes(text) + " is not a number");
    return value;
}

// Has no default: an empty text is refused, and so is "True".
bool parse_bool(std::string_view text) {
    if (text == "1" || text == "true") return true;
    if (text == "0" || text == "false") return false;
    throw Refusal(in_quotes(text) + " is not 0, 1, true or false");
}

void check_orientation(std::string_view orientation) {
    if (orientation == "isometric") return;
    // An absent orientation has its own message, as quoting an empty text would tell the user
    // nothing.
    if (orientation.empty()) throw Refusal("the map names no orientation; only isometric maps are read");
    throw Refusal("the map is " + in_quotes(orientation) + "; only isometric maps are read");
}

// A map that gives no order gets right-down, the first entry.
engine::RenderOrder parse_render_order(std::string_view text) {
    using engine::RenderOrder;
    static constexpr std::pair<std::string_view, RenderOrder> NAMES[] = {
        {"right-down", RenderOrder::right_down}, {"right-up", RenderOrder::right_up},
        {"left-down", RenderOrder::left_down},   {"left-up", RenderOrder::left_up}};
    return parse_name(text, NAMES, "render order");
}

// Without a draw order, objects are sorted as "topdown".
engine::ObjectOrder parse_object_order(std::string_view text) {
    using engine::ObjectOrder;
    static constexpr std::pair<std::string_view, ObjectOrder> NAMES[] = {{"topdown", ObjectOrder::topdown},
                                                                         {"index", ObjectOrder::index}};
    return parse_name(text, NAMES, "draw order");
}

// An absent alignment and "unspecified" come to the same value, so later code cannot tell them
// apart.
engine::ObjectAlignment parse_alignment(std::string_view text) {
    using engine::ObjectAlignment;
    static constexpr std::pair<std::string_view, ObjectAlignment> NAMES[] = {
        {"unspecified", ObjectAlignment::unspecified}, {"topleft", ObjectAlignment::top_left},
        {"top", ObjectAlignment::top},                 {"topright", ObjectAlignment::top_right},
        {"left", ObjectAlignment::left},               {"center", ObjectAlignment::center},
        {"right", ObjectAlignment::right},             {"bottomleft", ObjectAlignment::bottom_left},
        {"bottom", ObjectAlignment::bottom},           {"bottomright", ObjectAlignment::bottom_right}};
    return parse_name(text, NAMES, "object alignment");
}

// Text with no horizontal alignment is set to the left.
engine::HorizontalAlignment parse_horizontal(std::string_view text) {
    using engine::HorizontalAlignment;
    static constexpr std::pair<std::string_view, HorizontalAlignment> NAMES[] = {
        {"left", HorizontalAlignment::left}, {"center", HorizontalAlignment::center},
        {"right", HorizontalAlignment::right}, {"justify", HorizontalAlignment::justify}};
    return parse_name(text, NAMES, "horizontal alignment");
}

// Text with no vertical alignment is set to the top.
engine::VerticalAlignment parse_vertical(std::string_view text) {
    using engine::VerticalAlignment;
    static constexpr std::pair<std::string_view, VerticalAlignment> NAMES[] = {
        {"top", VerticalAlignment::top}, {"center", VerticalAlignment::center}, {"bottom", VerticalAlignment::bottom}};
    return parse_name(text, NAMES, "vertical alignment");
}

}  // namespace maps::internal
