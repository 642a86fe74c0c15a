/** @file The farm screen: the whole game on one screen. */
#pragma once

#include <optional>
#include <vector>

#include "app/player.hpp"
#include "core/entity.hpp"
#include "core/farming.hpp"
#include "core/persistence.hpp"
#include "engine/renderer.hpp"
#include "states/state.hpp"

namespace app {

/// A 12 × 12 farm: the player walks, plants sunflowers, turns and scrolls the view. Every
/// planting and every quit writes the save file; the farm is read from it on construction.
class FarmState final : public states::State {
public:
    /// Loads the farm through `save`. Throws core::LoadError when the save file exists but
    /// cannot be read or accepted, having written nothing.
    FarmState(states::StateManager& manager, core::SaveManager& save, core::Score& eco);

    void handle_event(const gfx::Event& event) override;
    void update() override;
    void draw(gfx::Surface& surface) override;
    void on_enter() override;
    void on_exit() override;

    core::SaveManager& save;  ///< owned by main
    core::Score& eco;         ///< the shared eco score
    engine::IsoCamera iso;
    engine::Camera camera;
    engine::IsoRenderer renderer;
    std::vector<core::Plante> plantes;
    Player player;

private:
    /// Writes the save file. A failure is said on stderr and reported as false; the farm in
    /// memory is kept, so the next planting or the quit tries again.
    bool _persist();

    /// Saves, shuts the graphics layer down and ends the process: status 0 only after a save
    /// that succeeded.
    [[noreturn]] void _save_and_quit();

    /// The eco score as the file held it, so an unchanged score is written back in its own kind
    /// (an integer stays an integer, with all its digits).
    std::optional<core::json::Value> _loaded_eco;

    std::vector<engine::DrawItem> _items;  ///< reused from frame to frame
};

}  // namespace app
