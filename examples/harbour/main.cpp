// Harbour: walk the harbour keeper around a town by the water and put crates down on the quay.
// A game on the Tarvelune engine whose town is a map made in Tiled: harbour.tmx, its tileset
// harbour.tsx and its image harbour.png, read from beside the program.
//
// The quay is kept in harbour.json in the working directory. HARBOUR_QUIT_AFTER_FRAMES=N makes
// it put a crate down below the keeper on the screen, save and quit by itself after N frames, so
// it can be run where nobody plays it (SDL_VIDEODRIVER=offscreen needs no display at all).
#include <cstdlib>
#include <memory>
#include <optional>

#include <tarvelune/core/persistence.hpp>
#include <tarvelune/launch/run_game.hpp>
#include <tarvelune/states/state_manager.hpp>

#include "harbour_assets.hpp"
#include "harbour_codec.hpp"
#include "harbour_hooks.hpp"
#include "harbour_screen.hpp"

namespace {

constexpr int WIDTH = 960;
constexpr int HEIGHT = 540;

int quit_after_frames() {
    const char* text = std::getenv("HARBOUR_QUIT_AFTER_FRAMES");
    return text != nullptr ? std::atoi(text) : 0;
}

}  // namespace

int main() {
    // Loaded once the window is open; kept for the whole run, which the hooks and the screen draw with.
    std::optional<harbour::Assets> assets;
    launch::GameHooks hooks;
    hooks.first_screen = [&](states::StateManager& stack, core::SaveManager& save) {
        assets.emplace(harbour::Assets::load());  // throws a gfx::AssetError: one line, status 1
        harbour::register_harbour_hooks(assets->map);
        harbour::register_quay_codec(save);
        return std::make_unique<harbour::HarbourScreen>(stack, save, assets->map, assets->font, WIDTH, HEIGHT,
                                                        quit_after_frames());
    };
    // Every crate is saved as it is put down and the keeper's place at the quit: a game ended
    // otherwise (the display lost) loses no crate, so no last save.
    return launch::run_game({.name = "harbour", .title = "Harbour", .width = WIDTH, .height = HEIGHT, .fps = 60,
                             .save_path = "harbour.json"},
                            hooks);
}
