// Beacons: light beacons on a small board of stone. A second game on the Tarvelune engine, which
// knows nothing of any other game: its own screen, item kinds, draw hooks and save key.
//
// The board is kept in beacons.json in the working directory. BEACONS_QUIT_AFTER_FRAMES=N makes
// it light the cell under the cursor, save and quit by itself after N frames, so it can be run
// where nobody plays it (SDL_VIDEODRIVER=offscreen needs no display at all).
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <tarvelune/core/persistence.hpp>
#include <tarvelune/graphics/platform.hpp>
#include <tarvelune/states/frame_loop.hpp>
#include <tarvelune/states/state_manager.hpp>

#include "beacon_codec.hpp"
#include "beacon_hooks.hpp"
#include "beacon_screen.hpp"

namespace {

constexpr int WIDTH = 800;
constexpr int HEIGHT = 480;
constexpr int FPS = 60;

int quit_after_frames() {
    const char* text = std::getenv("BEACONS_QUIT_AFTER_FRAMES");
    return text != nullptr ? std::atoi(text) : 0;
}

}  // namespace

int main() {
    beacons::register_beacon_hooks();
    try {
        gfx::start();
        gfx::open_window(WIDTH, HEIGHT);
        gfx::set_title("Beacons");
    } catch (const gfx::Error& error) {
        std::fprintf(stderr, "beacons: cannot open the window: %s\n", error.what());
        gfx::shut_down();
        return 1;
    }

    core::SaveManager save("beacons.json");
    beacons::register_beacon_codec(save);
    int status = 1;
    {
        states::StateManager stack;
        try {
            stack.push(std::make_unique<beacons::BeaconScreen>(stack, save, WIDTH, HEIGHT,
                                                               quit_after_frames()));
            status = states::run_frame_loop(stack, FPS);
        } catch (const core::LoadError& error) {
            std::fprintf(stderr, "beacons: %s\n", error.what());
        }
    }
    gfx::shut_down();
    return status;
}
