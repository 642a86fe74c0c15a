/** @file What tarvelune-map is asked to do, read from its command line. */
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string_view>
#include <variant>

#include <tarvelune/engine/iso_math.hpp>

namespace map_tool {

/// The one line that says how the tool is used.
inline constexpr std::string_view USAGE =
    "usage: tarvelune-map render MAP OUT.png [--scale S] [--rotation R] [--time MS] | view MAP";

/// `render MAP OUT.png`: the map's picture written to a PNG file.
struct RenderCommand {
    std::filesystem::path map;
    std::filesystem::path out;
    double scale = 1.0;         ///< MIN_SCALE to MAX_SCALE
    int rotation = 0;           ///< quarter turns, 0 to 3
    std::int64_t time_ms = 0;   ///< how far the animations have run, 0 or more

    friend bool operator==(const RenderCommand&, const RenderCommand&) = default;
};

/// `view MAP`: the map in a window.
struct ViewCommand {
    std::filesystem::path map;

    friend bool operator==(const ViewCommand&, const ViewCommand&) = default;
};

/// `--help`: the usage on standard output.
struct HelpCommand {
    friend bool operator==(const HelpCommand&, const HelpCommand&) = default;
};

using Command = std::variant<RenderCommand, ViewCommand, HelpCommand>;

/// The least and greatest --scale: a quarter of the map's size to four times it, the zooms a view
/// of the engine is made for.
inline constexpr double MIN_SCALE = engine::MIN_ZOOM;
inline constexpr double MAX_SCALE = engine::MAX_ZOOM;  ///< see MIN_SCALE

/// A command line the tool cannot follow; what() is one line saying why, without the usage.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Reads the arguments that follow the program's name. Options may come anywhere after the
/// command's name, each followed by its value ("--scale 2") or joined to it ("--scale=2"); "--"
/// ends them, so a map may be called "--scale". Throws UsageError for anything else: no command
/// or an unknown one, missing or extra files, an unknown option, an option the command does not
/// take or given twice, a value that is not a number or is out of its range.
Command parse_command_line(std::span<const std::string_view> arguments);

}  // namespace map_tool
