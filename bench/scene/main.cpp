// The bench scene: a town like the harbour's, but 64 x 64 cells, its ground raised in hills, 500
// objects, animated water, a walker and a line of text over it all, written as a game author
// writes a game on the engine. bench/measure_scene.sh measures it scrolling and at rest, as a
// process under Xvfb, beside the farm and the map viewer.
//
//   tarvelune_scene [MAP]
//
// MAP defaults to scene.tmx beside the program, which the build writes there
// (make_scene_map.py). The arrows scroll, W A S D walk, the wheel zooms, Escape quits. Built
// in the engine's tree or on its own against an installed engine (CMakeLists.txt).
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include <tarvelune/graphics/text.hpp>
#include <tarvelune/launch/run_game.hpp>
#include <tarvelune/maps/tiled.hpp>

#include "scene_screen.hpp"
#include "walker.hpp"

namespace {

std::filesystem::path map_beside_the_program() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return (error ? std::filesystem::path() : program.parent_path()) / "scene.tmx";
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path map_path = argc > 1 ? std::filesystem::path(argv[1]) : map_beside_the_program();
    std::optional<engine::TileMap> map;
    std::optional<gfx::Font> font;
    launch::GameHooks hooks;
    hooks.first_screen = [&](states::StateManager& stack, core::SaveManager&) {
        map.emplace(maps::load_tiled(map_path));  // a map it cannot use: one line, status 1
        font.emplace(gfx::Font::find("DejaVu Sans"));
        scene::register_walker_hook(*map);
        return std::make_unique<scene::SceneScreen>(stack, *map, *font);
    };
    // It keeps nothing; the save file is never written.
    return launch::run_game({.name = "tarvelune_scene", .title = "Scene", .width = scene::WIDTH,
                             .height = scene::HEIGHT, .fps = 60, .save_path = "scene.json"},
                            hooks);
}
