/** @file The scene's one screen: the town, the walker on it, and a line of text over them. */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <tarvelune/engine/camera.hpp>
#include <tarvelune/engine/iso_math.hpp>
#include <tarvelune/engine/overlay.hpp>
#include <tarvelune/engine/renderer.hpp>
#include <tarvelune/engine/tile_map.hpp>
#include <tarvelune/graphics/text.hpp>
#include <tarvelune/states/state.hpp>

#include "walker.hpp"

namespace scene {

/// The window, as large as the farm's and the map viewer's, which the scene is measured beside.
inline constexpr int WIDTH = 1280;
inline constexpr int HEIGHT = 720;

/// The zooms the wheel steps through; the scene opens at 1.
inline constexpr double ZOOMS[] = {0.5, 0.75, 1.0, 1.5, 2.0};

/// The cell the walker starts on, and the view is centred on: the open square in the town's middle.
inline constexpr engine::GridPos START{34, 33};

/// The held arrows scroll the view by the clock (Camera::update with the time the frame loop
/// measured), W A S D walk the walker, the wheel zooms about the pointer, Escape or the close
/// button quits. A line at the top says how many objects the town holds, the zoom and the
/// walker's cell. With nothing held only the water moves, and between its frames the screen rests.
class SceneScreen final : public states::State {
public:
    /// Shows `map` and writes its line with `font`; both must outlive the screen.
    SceneScreen(states::StateManager& manager, const engine::TileMap& map, const gfx::Font& font);

    void handle_event(const gfx::Event& event) override;
    void update() override;
    void draw(gfx::Surface& surface) override;
    void on_enter() override {}
    void on_exit() override {}
    bool idle() const override;
    std::optional<double> wake_at() const override;

private:
    std::int64_t _time_ms() const;
    std::string _line() const;
    void _line_changed();

    const engine::TileMap& _map;
    const gfx::Font& _font;
    const std::size_t _objects;  ///< in the layer the walker stands in
    engine::IsoCamera _iso;
    engine::Camera _camera{WIDTH, HEIGHT};
    std::string _shown_line;  ///< what the line over the town says
    engine::Overlay _line_overlay;  ///< the line, kept over the town by the renderer; outlives its place there
    engine::IsoRenderer _renderer{_camera, _iso};
    Walker _walker{START};
    std::optional<double> _start;  ///< the clock at the first frame, which the water runs from
    std::int64_t _drawn_ms = 0;    ///< the water's time in the last frame drawn
};

}  // namespace scene
