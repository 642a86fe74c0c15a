#include "app/main.hpp"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/display_loss.hpp"
#include "app/draw_hooks.hpp"
#include "app/eco.hpp"
#include "app/farm_state.hpp"
#include "tarvelune/core/atomic_file.hpp"
#include "tarvelune/core/persistence.hpp"
#include "tarvelune/core/save_lock.hpp"
#include "tarvelune/graphics/platform.hpp"
#include "tarvelune/states/frame_loop.hpp"
#include "tarvelune/states/state_manager.hpp"

namespace app {

void register_game() {
    register_draw_hooks();
    create_eco_score();
    register_eco_bonus();
}

int main() {
    const std::filesystem::path save_path = "data/historique.json";
    // Before the window and before any file: a second game in this folder would write over the
    // first one's farm. The lock is held until the process ends.
    std::optional<core::SaveLock> lock;
    try {
        lock.emplace(save_path);
    } catch (const core::SaveLockError& error) {
        std::fprintf(stderr, "tarvelune: %s\n", error.what());
        return 1;
    }
    // Every save would fail there: said once, before anything is played that could not be kept.
    if (const std::optional<std::string> why = core::why_not_replaceable(save_path)) {
        std::fprintf(stderr, "tarvelune: %s: %s\n", save_path.c_str(), why->c_str());
        return 1;
    }

    try {
        gfx::start();
        gfx::open_window(SCREEN_W, SCREEN_H);
        gfx::set_title("Tarvelune");
    } catch (const gfx::Error& error) {
        std::fprintf(stderr, "tarvelune: cannot open the window: %s\n", error.what());
        gfx::shut_down();
        return 1;
    }

    core::SaveManager save(save_path);
    states::StateManager stack;
    FarmState* farm = nullptr;
    try {
        auto screen = std::make_unique<FarmState>(stack, save, *_eco_score_ref);
        farm = screen.get();
        stack.push(std::move(screen));
    } catch (const core::LoadError& error) {
        // The farm is not played over a save it could not read: that would overwrite it.
        std::fprintf(stderr, "tarvelune: %s\n", error.what());
        gfx::shut_down();
        return 1;
    }
    const SaveFarmOnDisplayLoss last_save(*farm);
    // Only now that the game surely runs, its window open and its farm read.
    lock->remove_stale_temporaries();

    // Runs until the farm screen quits, having saved.
    const int status = states::run_frame_loop(stack, FPS);
    gfx::shut_down();
    return status;
}

}  // namespace app
