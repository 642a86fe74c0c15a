// tarvelune-map: a map made in Tiled, drawn as the engine draws it, to a PNG file or in a window.
// Every failure is one line on stderr and status 1; nothing else is printed but --help.
#include <cstdio>
#include <exception>
#include <string_view>
#include <variant>
#include <vector>

#include "command_line.hpp"
#include "map_viewer.hpp"
#include "render_command.hpp"

namespace {

int fail(const char* what) {
    std::fprintf(stderr, "tarvelune-map: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    try {
        const map_tool::Command command = map_tool::parse_command_line(arguments);
        if (std::holds_alternative<map_tool::HelpCommand>(command)) {
            std::printf("%s\n", map_tool::USAGE.data());
            return 0;
        }
        if (const auto* render = std::get_if<map_tool::RenderCommand>(&command)) {
            map_tool::run_render(*render);
            return 0;
        }
        return map_tool::run_viewer(std::get<map_tool::ViewCommand>(command));
    } catch (const map_tool::UsageError& error) {
        std::fprintf(stderr, "tarvelune-map: %s; %s\n", error.what(), map_tool::USAGE.data());
        return 1;
    } catch (const std::exception& error) {
        return fail(error.what());
    }
}
