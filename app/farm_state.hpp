/** @file The farm screen: the whole game on one screen. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/player.hpp"
#include "tarvelune/core/entity.hpp"
#include "tarvelune/core/farming.hpp"
#include "tarvelune/core/background_saver.hpp"
#include "tarvelune/core/persistence.hpp"
#include "tarvelune/core/plant_codec.hpp"
#include "tarvelune/engine/renderer.hpp"
#include "tarvelune/states/state.hpp"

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
    bool idle() const override;
    void draw(gfx::Surface& surface) override;
    void on_enter() override;
    void on_exit() override;

    /// Writes the save file now and waits for it to land, for a process about to end: the quit,
    /// or the display gone.
    /// A failure is said on stderr, as for every save; returns whether the save landed in the
    /// save file (not in a copy beside a file another program changed).
    bool save_before_exit();

    core::SaveManager& save;  ///< owned by main
    core::Score& eco;         ///< the shared eco score
    engine::IsoCamera iso;
    engine::Camera camera;
    engine::IsoRenderer renderer;
    core::PlantList plantes;  ///< only ever added to, so a save can read it while more are planted
    Player player;

    /// Writes the farm's saves off the frame loop; owned here, so it finishes before the plants go.
    core::BackgroundSaver saver{save};

private:
    /// Hands the farm to the saver, which writes it while the game goes on. A failure is said
    /// on stderr by the next frame (see _report_failed_saves); the farm in memory is kept, so
    /// the next planting or the quit tries again.
    void _persist();

    /// Saves and waits for that save, then asks the stack to end the program: status 0 only
    /// after a save that succeeded.
    void _save_and_quit();

    /// One line on stderr for each save that failed since the last call; from this thread, so
    /// lines never mix.
    void _report_failed_saves();

    /// Puts the last save's trouble in the window's title, "Tarvelune - save failed: <cause>",
    /// until a save lands again, when the title is "Tarvelune" once more.
    void _show_save_trouble();
    std::string _shown_trouble;  ///< what the title says now
    bool _persist_failed = false;  ///< the last save could not even be handed over

    /// The eco score as the file held it, so an unchanged score is written back in its own kind
    /// (an integer stays an integer, with all its digits).
    std::optional<core::json::Value> _loaded_eco;

    /// The first plant of every cell that has plants, in planting order. Plants look alike
    /// whatever they hold, so the later ones of a cell would only draw the same stem again over
    /// it: the picture is the same with one item a cell, and a frame costs the same with 100
    /// plants or 100,000. Plants are only ever added, so this is brought up to date as they come.
    void _note_new_plants();

    std::vector<engine::DrawItem> _items;      ///< reused from frame to frame
    std::vector<std::size_t> _cell_plants;     ///< indices into plantes, see _note_new_plants
    std::unordered_set<std::uint64_t> _planted_cells;
    std::size_t _plants_noted = 0;
    /// The tiles' eco value as last drawn. The renderer keeps the rest of the picture in mind
    /// (the surface, the scroll, the rotation) and the player and the plants change only through
    /// this screen's events; the score can change with none (its value set, a modifier added
    /// anywhere), and no renderer can see what an item's data says.
    std::optional<int> _drawn_eco;
};

}  // namespace app
