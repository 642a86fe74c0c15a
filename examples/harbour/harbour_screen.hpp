/** @file The harbour: a keeper walking the town by the water, putting crates down on the quay. */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <tarvelune/core/persistence.hpp>
#include <tarvelune/engine/camera.hpp>
#include <tarvelune/engine/iso_math.hpp>
#include <tarvelune/engine/overlay.hpp>
#include <tarvelune/engine/renderer.hpp>
#include <tarvelune/engine/tile_map.hpp>
#include <tarvelune/graphics/text.hpp>
#include <tarvelune/states/state.hpp>

#include "harbour_codec.hpp"
#include "harbour_town.hpp"

namespace harbour {

/// The zooms the wheel steps through; the game opens at 1.
inline constexpr double ZOOMS[] = {0.5, 0.75, 1.0, 1.5, 2.0};

/// W A S D (or Z Q S D) walk the keeper a tile up, left, down or right on the screen, whichever
/// way the view is turned, around the houses, trees, lamps and crates and never into the water;
/// the view follows the keeper until the held arrows scroll it away. A left click on a free cell
/// puts a crate down, on a crate takes it up, and the harbour is saved at once. The wheel zooms
/// about the pointer, R turns the view about the keeper, P pauses (PauseScreen), Escape or the
/// close button saves and quits. The keeper stands in the map's town layer, behind the houses and trees nearer the
/// viewer, and under the roofs and crowns of the layer above; the water ripples by the clock.
class HarbourScreen final : public states::State {
public:
    /// Loads the quay through `save`; throws core::LoadError for a file it cannot use, including
    /// a keeper or a crate where nothing may stand, or two crates on one cell. `map` and `font`
    /// must outlive the screen. `quit_after` > 0 makes it put a crate down on the cell below
    /// the keeper, save and quit once it has drawn that many frames (a run nobody plays).
    HarbourScreen(states::StateManager& manager, core::SaveManager& save, const engine::TileMap& map,
                  const gfx::Font& font, int width, int height, int quit_after = 0);

    void handle_event(const gfx::Event& event) override;
    void update() override;
    void draw(gfx::Surface& surface) override;
    void on_enter() override {}
    void on_exit() override {}
    /// Between events only the held arrows and the water change the picture; the water wakes it.
    bool idle() const override;
    std::optional<double> wake_at() const override;

    const Quay& quay() const { return _quay; }

private:
    void _handle_key(gfx::Key key);
    void _walk(engine::ScreenDirection direction);
    void _toggle_crate(engine::GridPos cell);
    void _zoom(int steps, gfx::ScreenPos about);
    std::string _count_text() const;
    void _lines_changed();
    std::int64_t _time_ms() const;
    bool _persist();
    void _save_and_quit();

    core::SaveManager& _save;
    const engine::TileMap& _map;
    const gfx::Font& _font;
    Town _town;
    Quay _quay;
    engine::IsoCamera _iso;
    engine::Camera _camera;
    engine::IsoRenderer _renderer{_camera, _iso};
    /// The crates counted at the top and the keys at the bottom, kept over the map by the renderer.
    engine::Overlay _count_line;
    engine::Overlay _hint_line;
    std::vector<engine::DrawItem> _items;  ///< reused from frame to frame
    std::optional<double> _start;          ///< the clock at the first frame, which the water runs from
    std::int64_t _drawn_ms = 0;            ///< the water's time in the last frame drawn
    int _quit_after;
    int _frames = 0;
};

}  // namespace harbour
