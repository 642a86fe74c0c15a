// Beacons: light beacons on a field of stone larger than the window. A second game on the
// Tarvelune engine, which knows nothing of any other game: its own screens, item kinds, draw
// hooks, pictures and save key.
//
// The board is kept in beacons.json in the working directory; the beacon atlas, beacons.png, and
// the chime of a beacon lit, light.wav, are read from beside the program. BEACONS_QUIT_AFTER_FRAMES=N makes it light the cell under the
// cursor, save and quit by itself after N frames, so it can be run where nobody plays it
// (SDL_VIDEODRIVER=offscreen needs no display at all).
#include <cstdlib>
#include <memory>
#include <optional>

#include <tarvelune/core/persistence.hpp>
#include <tarvelune/launch/run_game.hpp>
#include <tarvelune/states/state_manager.hpp>

#include "beacon_assets.hpp"
#include "beacon_codec.hpp"
#include "beacon_hooks.hpp"
#include "beacon_screen.hpp"
#include "title_screen.hpp"

namespace {

constexpr int WIDTH = 960;
constexpr int HEIGHT = 540;
// The least the window may be made: the hint and the count still fit across it.
constexpr int MIN_WIDTH = 480;
constexpr int MIN_HEIGHT = 270;

int quit_after_frames() {
    const char* text = std::getenv("BEACONS_QUIT_AFTER_FRAMES");
    return text != nullptr ? std::atoi(text) : 0;
}

}  // namespace

int main() {
    // Loaded once the window is open; kept for the whole run, which the hooks and screens draw with.
    std::optional<beacons::Assets> assets;
    launch::GameHooks hooks;
    hooks.first_screen = [&](states::StateManager& stack, core::SaveManager& save) {
        assets.emplace(beacons::Assets::load());  // throws gfx::AssetError: one line, status 1
        beacons::register_beacon_hooks(assets->atlas);
        beacons::register_beacon_codec(save);
        // The board below, the title over it until a key or a click.
        stack.push(std::make_unique<beacons::BeaconScreen>(stack, save, assets->font, assets->light, WIDTH,
                                                           HEIGHT, quit_after_frames()));
        return std::make_unique<beacons::TitleScreen>(stack, assets->font);
    };
    // Every change is saved as it is made, so a lost display loses nothing: no last save.
    return launch::run_game({.name = "beacons", .title = "Beacons", .width = WIDTH, .height = HEIGHT, .fps = 60,
                             .resizable = true, .min_width = MIN_WIDTH, .min_height = MIN_HEIGHT,
                             .save_path = "beacons.json"},
                            hooks);
}
