#include "map_viewer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>

#include <tarvelune/engine/map_drawing.hpp>
#include <tarvelune/engine/picking.hpp>
#include <tarvelune/graphics/display_loss.hpp>
#include <tarvelune/graphics/draw.hpp>
#include <tarvelune/graphics/keys.hpp>
#include <tarvelune/graphics/platform.hpp>
#include <tarvelune/graphics/process.hpp>
#include <tarvelune/maps/tiled.hpp>
#include <tarvelune/states/frame_loop.hpp>
#include <tarvelune/states/state_manager.hpp>

namespace map_tool {
namespace {

constexpr gfx::Color BACKGROUND{24, 24, 32};
constexpr gfx::Color BAND{0, 0, 0};
constexpr gfx::Color TEXT{230, 230, 235};
constexpr int TEXT_SIZE = 16;
constexpr int TEXT_LEFT = 10;
constexpr int FPS = 60;

}  // namespace

double zoom_after(double zoom, int steps) {
    const int count = int(std::size(ZOOMS));
    if (steps > 0) {
        int above = 0;  // the first zoom above this one
        while (above < count && ZOOMS[above] <= zoom) ++above;
        return ZOOMS[std::min(above + steps - 1, count - 1)];
    }
    if (steps < 0) {
        int below = count - 1;  // the last zoom below this one
        while (below >= 0 && ZOOMS[below] >= zoom) --below;
        return ZOOMS[std::max(below + steps + 1, 0)];
    }
    return zoom;
}

std::string status_line(std::optional<engine::GridPos> cell, double zoom) {
    char zoomed[32];
    std::snprintf(zoomed, sizeof zoomed, "%g", zoom);
    const std::string where =
        cell ? "cell " + std::to_string(cell->x) + ", " + std::to_string(cell->y) : std::string("no cell");
    return where + "  \u00b7  zoom " + zoomed;
}

ViewerScreen::ViewerScreen(states::StateManager& manager, const engine::TileMap& map, const gfx::Font& font)
    : State(manager), _map(map), _font(font), _iso(engine::map_projection(map)) {
    const engine::CellRect cells = map.cell_bounds();
    _camera.centre_on(_iso, cells.x + cells.width / 2, cells.y + cells.height / 2);
    _renderer.add_overlay(_status);
}

void ViewerScreen::handle_event(const gfx::Event& event) {
    switch (event.type) {
        case gfx::EventType::close_request: manager.quit(0); return;
        case gfx::EventType::key_press:
            if (event.key == gfx::keys::escape) manager.quit(0);
            else if (event.key == gfx::keys::r) _turn();
            return;
        case gfx::EventType::mouse_motion: _pointer = gfx::ScreenPos{double(event.x), double(event.y)}; return;
        case gfx::EventType::mouse_wheel:
            _pointer = gfx::ScreenPos{double(event.x), double(event.y)};
            if (event.wheel_y != 0)
                _camera.zoom_about(_iso, zoom_after(_iso.zoom, event.wheel_y), *_pointer);
            return;
        default: return;
    }
}

void ViewerScreen::_turn() {
    // About the cell in the middle of the view, which stays there.
    const gfx::ScreenPos middle = _camera.view_centre();
    const std::optional<engine::GridPos> cell = _cell_under(int(middle.x), int(middle.y));
    _iso.rotate(1);
    if (cell) {
        _camera.centre_on(_iso, cell->x, cell->y);
    } else {
        const engine::CellRect cells = _map.cell_bounds();
        _camera.centre_on(_iso, cells.x + cells.width / 2, cells.y + cells.height / 2);
    }
}

std::optional<engine::GridPos> ViewerScreen::_cell_under(int x, int y) const {
    // Picking counts the map's cells from (0, 0); an infinite map's may start anywhere, so the
    // view is moved by where its first cell stands.
    const engine::CellRect cells = _map.cell_bounds();
    if (cells.empty()) return std::nullopt;
    engine::Camera shifted = _camera;
    const gfx::ScreenPos first = _iso.to_screen(cells.x, cells.y);
    const gfx::ScreenPos origin = _iso.to_screen(0, 0);
    shifted.scroll = {_camera.scroll.x + first.x - origin.x, _camera.scroll.y + first.y - origin.y};
    const auto picked = engine::pick_cell(_iso, shifted, cells.width, cells.height, x, y);
    if (!picked) return std::nullopt;
    return engine::GridPos{picked->x + cells.x, picked->y + cells.y};
}

void ViewerScreen::update() {
    if (!_camera.scrolling()) return;
    // By the clock: the picture is drawn at the scroll rounded, moved rather than drawn anew.
    _camera.update(manager.frame_seconds());
}

bool ViewerScreen::idle() const { return !_camera.scrolling(); }

std::int64_t ViewerScreen::_time_ms() const {
    return _start ? std::llround((manager.seconds() - *_start) * 1000.0) : 0;
}

std::optional<double> ViewerScreen::wake_at() const {
    if (!_start) return std::nullopt;  // not drawn yet: the first frame comes anyway
    // The next frame after the one on the window, not after now: the clock runs on while it rests.
    const std::optional<std::int64_t> next = engine::next_animation_change(_map, _drawn_ms);
    if (!next) return std::nullopt;
    return *_start + double(*next) / 1000.0;
}

void ViewerScreen::draw(gfx::Surface& surface) {
    if (!_start) _start = manager.seconds();
    _drawn_ms = _time_ms();
    const std::optional<engine::GridPos> cell =
        _pointer ? _cell_under(int(_pointer->x), int(_pointer->y)) : std::nullopt;
    // The line stands over the map: drawn again when it says another thing, or the map changed
    // beneath it.
    if (std::string line = status_line(cell, _iso.zoom); line != _shown_status) {
        _shown_status = std::move(line);
        _status.changed();
    }
    _renderer.render_frame(surface, BACKGROUND, _map, std::span<const engine::DrawItem>{}, _drawn_ms);
}

void draw_status_line(gfx::Surface& surface, const gfx::Font& font, const std::string& line) {
    const std::uint64_t before = surface.version();
    paint_status_line(surface, font, line);
    surface.note_changes(gfx::Rect{0, surface.height() - STATUS_HEIGHT, surface.width(), STATUS_HEIGHT}, before);
}

void paint_status_line(gfx::Surface& surface, const gfx::Font& font, const std::string& line) {
    const int top = surface.height() - STATUS_HEIGHT;
    gfx::fill_rect(surface, BAND, 0, top, surface.width(), STATUS_HEIGHT);
    const double text_top = top + (STATUS_HEIGHT - font.measure(line, TEXT_SIZE).height) / 2.0;
    gfx::draw_text(surface, font, line, {double(TEXT_LEFT), std::round(text_top)}, TEXT, TEXT_SIZE);
}

int run_viewer(const ViewCommand& command) {
    gfx::prepare_process();
    const engine::TileMap map = maps::load_tiled(command.map);  // before any window: a bad map is one line
    struct ShutDown {  // harmless when nothing was started
        ~ShutDown() { gfx::shut_down(); }
    } shut_down;
    gfx::start();
    gfx::open_window(VIEW_WIDTH, VIEW_HEIGHT);
    gfx::set_title("tarvelune-map: " + command.map.filename().string());
    const gfx::Font font = gfx::Font::find("DejaVu Sans");
    gfx::on_display_lost([](const std::string& what) { std::fprintf(stderr, "tarvelune-map: %s\n", what.c_str()); });
    states::StateManager stack;
    stack.push(std::make_unique<ViewerScreen>(stack, map, font));
    gfx::close_on_ending_signal();  // an ending signal closes the window as its button does
    struct SignalsIgnored {  // before the shut-down, however the loop ends
        ~SignalsIgnored() { gfx::ignore_ending_signals(); }
    } signals_ignored;
    return states::run_frame_loop(stack, FPS);
}

}  // namespace map_tool
