/*
 * Turns the argument words into one command, or throws with a one-line reason. The first word
 * picks the command; a single pass then sorts the rest into files and options, converting each
 * option's value as it is met, and the files are counted last. The first mistake met in that order
 * is the one reported.
 */
#include "command_line.hpp"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace map_tool {
namespace {

// Never returns, so callers may use a value right after the check that refuses a bad one.
[[noreturn]] void refuse(const std::string& why) { throw UsageError(why); }

std::string quoted(std::string_view text) { return '"' + std::string(text) + '"'; }

// The whole of `text` as a number of type T, or nothing.
template <typename T>
std::optional<T> whole_number(std::string_view text) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Reading must stop exactly at the end: "2x" stops at the x and gives nothing, as do empty
    // text and a number too large for T.
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

double scale_value(std::string_view text) {
    const auto value = whole_number<double>(text);
    // from_chars reads "inf" and "nan" as doubles. A NaN would pass the range check below, since
    // both comparisons with it are false.
    if (!value || !std::isfinite(*value)) refuse("--scale " + quoted(text) + " is not a number");
    if (*value < MIN_SCALE || *value > MAX_SCALE) refuse("--scale " + std::string(text) + " is not between 0.25 and 4");
    return *value;
}

int rotation_value(std::string_view text) {
    const auto value = whole_number<int>(text);
    if (!value || *value < 0 || *value > 3) refuse("--rotation " + quoted(text) + " is not 0, 1, 2 or 3");
    return *value;
}

std::int64_t time_value(std::string_view text) {
    const auto value = whole_number<std::int64_t>(text);
    if (!value || *value < 0) refuse("--time " + quoted(text) + " is not a whole number of milliseconds, 0 or more");
    return *value;
}

}  // namespace

Command parse_command_line(std::span<const std::string_view> arguments) {
    if (arguments.empty()) refuse("no command given");
    const std::string_view command = arguments.front();
    if (command == "--help" || command == "-h") {
        if (arguments.size() > 1) refuse("--help takes nothing after it");
        return HelpCommand{};
    }
    const bool render = command == "render";
    if (!render && command != "view") refuse("unknown command " + quoted(command));

    std::vector<std::string_view> files;
    RenderCommand result;
    std::vector<std::string_view> seen;
    bool options_ended = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string_view word = arguments[i];
        if (options_ended || !word.starts_with("-") || word == "-") {
            files.push_back(word);
            continue;
        }
        if (word == "--") {
            options_ended = true;
            continue;
        }
        std::string_view name = word;
        std::optional<std::string_view> value;
        // Cutting at the first "=" leaves the bare name, so "--time 1" and "--time=2" are seen as
        // duplicates. "--time=" gives an empty value, not a missing one, so the next word is not
        // taken.
        if (const auto equals = word.find('='); equals != std::string_view::npos) {
            name = word.substr(0, equals);
            value = word.substr(equals + 1);
        }
        if (name != "--scale" && name != "--rotation" && name != "--time") refuse("unknown option " + quoted(name));
        if (!render) refuse(std::string(name) + " is for render, not view");
        for (const std::string_view before : seen)
            if (before == name) refuse(std::string(name) + " is given twice");
        seen.push_back(name);
        if (!value) {
            if (i + 1 == arguments.size()) refuse(std::string(name) + " needs a value");
            // The next word is the value whatever it looks like, so "-1" reaches the option's own
            // check; moving i past it keeps it from being read again as a file or option.
            value = arguments[++i];
        }
        if (name == "--scale") result.scale = scale_value(*value);
        else if (name == "--rotation") result.rotation = rotation_value(*value);
        else result.time_ms = time_value(*value);
    }

    const std::size_t wanted = render ? 2 : 1;
    if (files.size() < wanted) refuse(render ? "render needs a map and a PNG file to write" : "view needs a map");
    // Indexing by the number wanted names the first file too many.
    if (files.size() > wanted) refuse("unexpected " + quoted(files[wanted]));
    if (!render) return ViewCommand{files[0]};
    result.map = files[0];
    result.out = files[1];
    return result;
}

}  // namespace map_tool
