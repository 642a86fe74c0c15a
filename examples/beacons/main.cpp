// Beacons: light beacons on a small board of stone. A second game on the Tarvelune engine, which
// knows nothing of any other game: its own screen, item kinds, draw hooks and save key.
//
// The board is kept in beacons.json in the working directory. BEACONS_QUIT_AFTER_FRAMES=N makes
// it light the cell under the cursor, save and quit by itself after N frames, so it can be run
// where nobody plays it (SDL_VIDEODRIVER=offscreen needs no display at all).
#include <cstdlib>
#include <memory>

#include <tarvelune/launch/run_game.hpp>

#include "beacon_codec.hpp"
#include "beacon_hooks.hpp"
#include "beacon_screen.hpp"

namespace {

constexpr int WIDTH = 800;
constexpr int HEIGHT = 480;

int quit_after_frames() {
    const char* text = std::getenv("BEACONS_QUIT_AFTER_FRAMES");
    return text != nullptr ? std::atoi(text) : 0;
}

}  // namespace

int main() {
    beacons::register_beacon_hooks();
    launch::GameHooks hooks;
    hooks.first_screen = [](states::StateManager& stack, core::SaveManager& save) {
        beacons::register_beacon_codec(save);
        return std::make_unique<beacons::BeaconScreen>(stack, save, WIDTH, HEIGHT, quit_after_frames());
    };
    return launch::run_game({.name = "beacons", .title = "Beacons", .width = WIDTH, .height = HEIGHT,
                             .fps = 60, .save_path = "beacons.json"},
                            hooks);
}
