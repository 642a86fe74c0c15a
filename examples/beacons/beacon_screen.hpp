/** @file The Beacons board: light beacons on a 32 × 32 field of stone, larger than the window. */
#pragma once

#include <vector>

#include <tarvelune/core/persistence.hpp>
#include <tarvelune/engine/camera.hpp>
#include <tarvelune/engine/grid_pos.hpp>
#include <tarvelune/engine/iso_math.hpp>
#include <tarvelune/engine/renderer.hpp>
#include <tarvelune/graphics/sound.hpp>
#include <tarvelune/graphics/text.hpp>
#include <tarvelune/states/state.hpp>

#include "beacon_hooks.hpp"

namespace beacons {

inline constexpr int BOARD_SIZE = 32;

/// Beacons stand on every fourth cell of every fourth row, two cells in from the board's top
/// edges: 8 × 8 of them, far enough apart that each stands clear of the others.
inline constexpr int BEACON_SPACING = 4;
inline constexpr int BEACON_OFFSET = 2;
inline constexpr int BEACON_COUNT = (BOARD_SIZE / BEACON_SPACING) * (BOARD_SIZE / BEACON_SPACING);

/// Whether a beacon stands on the cell.
constexpr bool has_beacon(engine::GridPos cell) {
    return cell.x >= 0 && cell.x < BOARD_SIZE && cell.y >= 0 && cell.y < BOARD_SIZE &&
           cell.x % BEACON_SPACING == BEACON_OFFSET && cell.y % BEACON_SPACING == BEACON_OFFSET;
}

/// The cursor's cell when the board is made, where the view is centred then: the beacon
/// nearest the middle, up the screen from it.
inline constexpr engine::GridPos START{BOARD_SIZE / 2 - 2, BOARD_SIZE / 2 - 2};
static_assert(has_beacon(START));

/// The held arrows scroll the view, kept over the board. W A S D (or Z Q S D) move the cursor
/// one tile up, left, down or right on the screen, whichever way the view is turned, and the
/// view follows it until the arrows take it back. Space or Enter lights the beacon under the
/// cursor or puts it out; a left click does the same on the tile clicked. A cell without a
/// beacon has nothing to light. A beacon lit chimes, from the side of the window it stands on.
/// Every change is saved at once. R turns the view a quarter turn about the cursor; Escape, or the close button, saves
/// and quits. The lit cells are read from the save when the screen is made.
class BeaconScreen final : public states::State {
public:
    /// Loads the board through `save`; throws core::LoadError for a file it cannot use,
    /// including a cell without a beacon or the same cell twice. Writes its lines with `font` and
    /// plays `light` when a beacon is lit; both must outlive it. `quit_after` > 0 makes the screen light the cell under the cursor,
    /// save and quit by itself once it has drawn that many frames (a run nobody plays, such as
    /// a test's).
    BeaconScreen(states::StateManager& manager, core::SaveManager& save, const gfx::Font& font,
                 const gfx::Sound& light, int width, int height, int quit_after = 0);

    void handle_event(const gfx::Event& event) override;
    void update() override;
    void draw(gfx::Surface& surface) override;
    void on_enter() override;
    void on_exit() override;
    /// Between events only the held arrows change the picture, so without them the game rests;
    /// a counted run (quit_after) wakes for every frame it counts.
    bool idle() const override;

    /// The lit cells, in the order they were lit.
    const std::vector<engine::GridPos>& lit() const { return _lit; }

private:
    void _handle_key(gfx::Key key);
    void _move_cursor(engine::ScreenDirection direction);
    void _resize(int width, int height);
    void _toggle(engine::GridPos cell);
    double _pan_of(engine::GridPos cell) const;
    void _draw_board(gfx::Surface& surface);
    void _draw_lines(gfx::Surface& surface);
    bool _persist();
    void _save_and_quit();

    core::SaveManager& _save;
    const gfx::Font& _font;
    const gfx::Sound& _light;
    int _width;  // of the window, which may change
    engine::IsoCamera _iso{TILE_W, TILE_H, BOARD_SIZE};
    engine::Camera _camera;
    engine::IsoRenderer _renderer{_camera, _iso};
    engine::GridPos _cursor = START;
    std::vector<engine::GridPos> _lit;
    std::vector<engine::DrawItem> _items;  ///< reused from frame to frame
    int _quit_after;
    int _frames = 0;
};

}  // namespace beacons
