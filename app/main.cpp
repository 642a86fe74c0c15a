/*
 * Connects the farm to the launcher: registration fills the shared eco score, and the hooks passed
 * to the launcher build the farm screen around that score and save through the same screen.
 */
#include "app/main.hpp"

#include <memory>

#include "app/draw_hooks.hpp"
#include "app/eco.hpp"
#include "app/farm_state.hpp"
#include "tarvelune/launch/run_game.hpp"

namespace app {

void register_game() {
    register_draw_hooks();
    create_eco_score();
    register_eco_bonus();
}

int main() {
    const launch::GameSettings settings{.name = "tarvelune",
                                        .title = "Tarvelune",
                                        .width = SCREEN_W,
                                        .height = SCREEN_H,
                                        .fps = FPS,
                                        .save_path = "data/historique.json"};
    launch::GameHooks hooks;
    hooks.first_screen = [](states::StateManager& stack, core::SaveManager& save) {
        // The dereference needs register_game() to have run, since the optional is empty until
        // then. The screen keeps a reference, so a loaded score also reaches bonus_eco.
        return std::make_unique<FarmState>(stack, save, *_eco_score_ref);
    };
    // The farm is the only screen there is, so the bottom screen is the farm.
    hooks.last_save = [](states::State& farm) { return static_cast<FarmState&>(farm).save_before_exit(); };
    return launch::run_game(settings, hooks);
}

}  // namespace app
