/** @file The Beacons board: light beacons on an 8 × 8 field of stone. */
#pragma once

#include <optional>
#include <vector>

#include <tarvelune/core/persistence.hpp>
#include <tarvelune/engine/camera.hpp>
#include <tarvelune/engine/grid_pos.hpp>
#include <tarvelune/engine/iso_math.hpp>
#include <tarvelune/engine/renderer.hpp>
#include <tarvelune/states/state.hpp>

namespace beacons {

inline constexpr int BOARD_SIZE = 8;

/// The arrow keys move the cursor over the board, Space lights a beacon under it (or puts it
/// out) and saves, R turns the view, Escape saves and quits. The lit cells are read from the save
/// file when the screen is made.
class BeaconScreen final : public states::State {
public:
    /// Loads the board through `save`; throws core::LoadError for a file it cannot use.
    /// `quit_after` > 0 makes the screen light the cell under the cursor, save and quit by itself
    /// once it has drawn that many frames (a run nobody plays, such as a test's).
    BeaconScreen(states::StateManager& manager, core::SaveManager& save, int width, int height,
                 int quit_after = 0);

    void handle_event(const gfx::Event& event) override;
    void update() override;
    /// Only events change the board, so between them the game rests; a counted run (quit_after)
    /// wakes for every frame it counts.
    bool idle() const override { return _quit_after == 0; }
    void draw(gfx::Surface& surface) override;
    void on_enter() override;
    void on_exit() override;

    const std::vector<engine::GridPos>& lit() const { return _lit; }

private:
    void _toggle();
    bool _persist();
    void _save_and_quit();

    core::SaveManager& _save;
    engine::IsoCamera _iso{48, 24, BOARD_SIZE};
    engine::Camera _camera;
    engine::IsoRenderer _renderer{_camera, _iso};
    engine::GridPos _cursor{BOARD_SIZE / 2, BOARD_SIZE / 2};
    std::vector<engine::GridPos> _lit;
    std::vector<engine::DrawItem> _items;
    int _quit_after;
    int _frames = 0;
};

}  // namespace beacons
