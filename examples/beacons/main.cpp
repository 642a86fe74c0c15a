// Beacons: light beacons on a field of stone larger than the window. A second game on the
// Tarvelune engine, which knows nothing of any other game: its own screen, item kinds, draw
// hooks, pictures and save key.
//
// The board is kept in beacons.json in the working directory; the beacon atlas, beacons.png, is
// read from beside the program. BEACONS_QUIT_AFTER_FRAMES=N makes it light the cell under the
// cursor, save and quit by itself after N frames, so it can be run where nobody plays it
// (SDL_VIDEODRIVER=offscreen needs no display at all).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include <tarvelune/core/persistence.hpp>
#include <tarvelune/core/save_lock.hpp>
#include <tarvelune/graphics/platform.hpp>
#include <tarvelune/graphics/process.hpp>
#include <tarvelune/states/frame_loop.hpp>
#include <tarvelune/states/state_manager.hpp>

#include "beacon_assets.hpp"
#include "beacon_codec.hpp"
#include "beacon_hooks.hpp"
#include "beacon_screen.hpp"
#include "title_screen.hpp"

namespace {

constexpr int WIDTH = 960;
constexpr int HEIGHT = 540;
constexpr int FPS = 60;
constexpr const char* SAVE_FILE = "beacons.json";

int quit_after_frames() {
    const char* text = std::getenv("BEACONS_QUIT_AFTER_FRAMES");
    return text != nullptr ? std::atoi(text) : 0;
}

}  // namespace

// The whole start-up, in the order it must happen; every failure is one line and status 1.
int main() {
    int status = 1;
    try {
        gfx::prepare_process();
        // A second Beacons in this folder would write over this one's board.
        const core::SaveLock lock(SAVE_FILE);
        const beacons::Assets assets = beacons::Assets::load();
        beacons::register_beacon_hooks(assets.atlas);

        try {
            gfx::start();
            gfx::open_window(WIDTH, HEIGHT);
            gfx::set_title("Beacons");
        } catch (const gfx::Error& error) {
            throw std::runtime_error(std::string("cannot open the window: ") + error.what());
        }
        core::SaveManager save(SAVE_FILE);
        beacons::register_beacon_codec(save);
        states::StateManager stack;
        // Every change is saved as it is made, so a lost display loses nothing.
        stack.push(std::make_unique<beacons::BeaconScreen>(stack, save, assets.font, WIDTH, HEIGHT,
                                                           quit_after_frames()));
        stack.push(std::make_unique<beacons::TitleScreen>(stack, assets.font));
        status = states::run_frame_loop(stack, FPS);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "beacons: %s\n", error.what());
    }
    gfx::shut_down();
    return status;
}
