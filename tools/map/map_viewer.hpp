/** @file `tarvelune-map view`: a map in a window, to scroll, zoom and turn. */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <tarvelune/engine/camera.hpp>
#include <tarvelune/engine/grid_pos.hpp>
#include <tarvelune/engine/iso_math.hpp>
#include <tarvelune/engine/overlay.hpp>
#include <tarvelune/engine/renderer.hpp>
#include <tarvelune/engine/tile_map.hpp>
#include <tarvelune/graphics/text.hpp>
#include <tarvelune/states/state.hpp>

#include "command_line.hpp"

namespace map_tool {

/// The viewer's window, in pixels.
inline constexpr int VIEW_WIDTH = 1280;
inline constexpr int VIEW_HEIGHT = 720;

/// The zooms the wheel steps through, least first; the view opens at 1.
inline constexpr double ZOOMS[] = {0.25, 0.375, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0};

/// The zoom `steps` wheel steps from `zoom` (up, positive, zooms in), held to ZOOMS' ends; from a
/// zoom between two of them, the first step goes to the next one that way.
double zoom_after(double zoom, int steps);

/// The status line: "cell 3, 4 · zoom 1.5", or "no cell · zoom 1.5" where the pointer is over no
/// cell of the map.
std::string status_line(std::optional<engine::GridPos> cell, double zoom);

/// The status line's band, at the bottom of the window, in pixels.
inline constexpr int STATUS_HEIGHT = 26;

/// Draws `line` as the viewer shows it: a black band across the bottom of the surface,
/// STATUS_HEIGHT high, and the line on it in `font`. Says what it drew through
/// gfx::Surface::note_changes.
void draw_status_line(gfx::Surface& surface, const gfx::Font& font, const std::string& line);

/// The same without a note of what it drew, for a drawing whose changes another notes (the
/// renderer's overlays).
void paint_status_line(gfx::Surface& surface, const gfx::Font& font, const std::string& line);

/// The map on the whole window, centred at first, its animations running. The held arrows
/// scroll it, the wheel zooms about the pointer, R turns it a quarter about the cell in the
/// view's middle; a line at the bottom says which cell the pointer is over and the zoom.
/// Escape or the close button quits with status 0.
class ViewerScreen final : public states::State {
public:
    /// Shows `map`, writing its line with `font`; both must outlive the screen.
    ViewerScreen(states::StateManager& manager, const engine::TileMap& map, const gfx::Font& font);

    void handle_event(const gfx::Event& event) override;
    void update() override;
    void draw(gfx::Surface& surface) override;
    void on_enter() override {}
    void on_exit() override {}
    /// Only the held arrows change the picture between events, and the animations, which wake it.
    bool idle() const override;
    std::optional<double> wake_at() const override;

private:
    std::optional<engine::GridPos> _cell_under(int x, int y) const;
    std::int64_t _time_ms() const;
    void _turn();

    const engine::TileMap& _map;
    const gfx::Font& _font;
    engine::IsoCamera _iso;
    engine::Camera _camera{VIEW_WIDTH, VIEW_HEIGHT};
    engine::IsoRenderer _renderer{_camera, _iso};
    std::optional<double> _start;    ///< the clock when the first frame was drawn
    std::int64_t _drawn_ms = 0;      ///< the animations' time in the last frame drawn
    std::optional<gfx::ScreenPos> _pointer;  ///< where the pointer was last seen over the window
    std::string _shown_status;       ///< the line on the window now
    /// The line's band, kept over the map by the renderer: the map scrolls beneath it.
    engine::Overlay _status{{{0, VIEW_HEIGHT - STATUS_HEIGHT, VIEW_WIDTH, STATUS_HEIGHT}},
                            [this](gfx::Surface& surface) { paint_status_line(surface, _font, _shown_status); }};
};

/// Reads the map, opens the window and shows it until the viewer quits. Returns the exit status.
/// Throws maps::MapError for a map that cannot be used, gfx::Error for a window that cannot be
/// opened, gfx::AssetError for a font that cannot be found.
int run_viewer(const ViewCommand& command);

}  // namespace map_tool
