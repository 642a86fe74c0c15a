#include "beacon_screen.hpp"

#include <algorithm>
#include <any>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include <tarvelune/engine/picking.hpp>
#include <tarvelune/graphics/draw.hpp>
#include <tarvelune/graphics/keys.hpp>
#include <tarvelune/graphics/platform.hpp>
#include <tarvelune/states/state_manager.hpp>

#include "beacon_codec.hpp"

namespace beacons {
namespace {

namespace keys = gfx::keys;
using engine::ScreenDirection;

constexpr gfx::Color NIGHT{10, 10, 25};
constexpr gfx::Color COUNT_COLOUR{255, 214, 140};
constexpr gfx::Color HINT_COLOUR{200, 200, 215};
constexpr gfx::Color TEXT_SHADOW{0, 0, 0};
constexpr int COUNT_SIZE = 22;
constexpr int HINT_SIZE = 15;
constexpr int MARGIN = 8;
const char* const HINT =
    "Arrows scroll  \u00b7  W A S D or Z Q S D move  \u00b7  Space, Enter or a click lights  \u00b7  R turns  \u00b7  Esc quits";

// How far to one side a beacon at the window's edge is heard: the far side at half its volume.
constexpr double PAN_REACH = 0.5;

// The cursor moves freely inside this much of the view's middle; past it the view follows.
constexpr int FOLLOW_MARGIN_X = 160;
constexpr int FOLLOW_MARGIN_Y = 120;

// The cursor's keys: W A S D, and Z Q S D where the keyboard has Z and Q in those places.
std::optional<ScreenDirection> cursor_direction(gfx::Key key) {
    switch (key) {
        case keys::w: case keys::z: return ScreenDirection::up;
        case keys::a: case keys::q: return ScreenDirection::left;
        case keys::s: return ScreenDirection::down;
        case keys::d: return ScreenDirection::right;
        default: return std::nullopt;
    }
}

std::string cell_text(engine::GridPos cell) {
    return '[' + std::to_string(cell.x) + ", " + std::to_string(cell.y) + ']';
}

// A file that lights a cell without a beacon, or one twice, is not one this game wrote, and is
// not played over.
void check_cells(const std::vector<engine::GridPos>& cells, const std::filesystem::path& file) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const auto beacon = "beacon " + std::to_string(i) + " (" + cell_text(cells[i]) + ")";
        if (!has_beacon(cells[i])) throw core::LoadError(file, beacon + " is not a cell with a beacon");
        if (std::find(cells.begin(), cells.begin() + i, cells[i]) != cells.begin() + i)
            throw core::LoadError(file, beacon + " is lit twice");
    }
}

// One line of text centred on `centre_x`, its top at `top`, with a shadow to read it on stone.
void centred_line(gfx::Surface& surface, const gfx::Font& font, const std::string& text, double centre_x,
                  double top, gfx::Color colour, int size) {
    gfx::draw_text(surface, font, text, {centre_x + 1, top + 1}, TEXT_SHADOW, size, gfx::TextAlign::centre);
    gfx::draw_text(surface, font, text, {centre_x, top}, colour, size, gfx::TextAlign::centre);
}

}  // namespace

BeaconScreen::BeaconScreen(states::StateManager& manager, core::SaveManager& save, const gfx::Font& font,
                           const gfx::Sound& light, int width, int height, int quit_after)
    : State(manager), _save(save), _font(font), _light(light), _width(width), _camera(width, height),
      _quit_after(quit_after) {
    core::Mapping defaults;
    defaults.emplace_back(BEACONS_KEY, std::vector<engine::GridPos>{});
    for (auto& [key, value] : _save.load(defaults))
        if (key == BEACONS_KEY) _lit = std::any_cast<std::vector<engine::GridPos>>(std::move(value));
    check_cells(_lit, _save.filepath);

    _camera.dead_zone_width = width - 2 * FOLLOW_MARGIN_X;
    _camera.dead_zone_height = height - 2 * FOLLOW_MARGIN_Y;
    _camera.set_bounds(_iso, BOARD_SIZE, BOARD_SIZE);
    _camera.centre_on(_iso, _cursor.x, _cursor.y);
}

void BeaconScreen::handle_event(const gfx::Event& event) {
    switch (event.type) {
        case gfx::EventType::close_request: return _save_and_quit();
        case gfx::EventType::key_press: return _handle_key(event.key);
        case gfx::EventType::key_repeat:
            // A held cursor key keeps the cursor going; nothing else repeats.
            if (const auto direction = cursor_direction(event.key)) _move_cursor(*direction);
            return;
        case gfx::EventType::window_resized: return _resize(event.width, event.height);
        case gfx::EventType::mouse_press:
            if (event.button != gfx::MouseButton::left) return;
            if (const auto cell = engine::pick_cell(_iso, _camera, BOARD_SIZE, BOARD_SIZE, event.x, event.y))
                _toggle(*cell);
            return;
        default: return;
    }
}

void BeaconScreen::_resize(int width, int height) {
    // The board is shown to the window's edges at any size: the view takes the window's size,
    // its bounds keep it over the board, and the dead zone keeps its margins.
    _width = width;
    _camera.dead_zone_width = std::max(0, width - 2 * FOLLOW_MARGIN_X);
    _camera.dead_zone_height = std::max(0, height - 2 * FOLLOW_MARGIN_Y);
    _camera.resize(width, height);
    _renderer.mark_changed();
}

void BeaconScreen::_handle_key(gfx::Key key) {
    if (const auto direction = cursor_direction(key)) return _move_cursor(*direction);
    switch (key) {
        // The arrows scroll the view themselves (Camera::update); from the first one it is the
        // player's, not the cursor's.
        case keys::left: case keys::right: case keys::up: case keys::down: _camera.stop_following(); break;
        case keys::r:
            _iso.rotate(1);
            _camera.set_bounds(_iso, BOARD_SIZE, BOARD_SIZE);
            _camera.centre_on(_iso, _cursor.x, _cursor.y);
            break;
        case keys::space: case keys::enter: case keys::keypad_enter: _toggle(_cursor); break;
        case keys::f11: gfx::set_fullscreen(!gfx::fullscreen()); break;
        case keys::escape: _save_and_quit(); break;
        default: break;
    }
}

void BeaconScreen::_move_cursor(ScreenDirection direction) {
    const engine::GridPos step = _iso.grid_step(direction);
    // Straight up at the board's edge still moves along it, as far as it goes.
    _cursor.x = std::clamp(_cursor.x + step.x, 0, BOARD_SIZE - 1);
    _cursor.y = std::clamp(_cursor.y + step.y, 0, BOARD_SIZE - 1);
    if (!_camera.following()) _camera.follow(_iso, _cursor);
    _renderer.mark_changed();
}

void BeaconScreen::update() { _camera.update(manager.frame_seconds()); }

bool BeaconScreen::idle() const { return !_camera.scrolling() && _quit_after == 0; }

void BeaconScreen::draw(gfx::Surface& surface) {
    // The surface says the window's size even when the resize event went to a screen above.
    if (surface.width() != _camera.width || surface.height() != _camera.height) _resize(surface.width(), surface.height());
    _draw_board(surface);
    // The lines stand over the board, fixed on the window: drawn again whenever the board was.
    if (_renderer.last_frame() != engine::FrameWork::nothing) {
        _draw_lines(surface);
        _renderer.overlay_drawn(surface);
    }
    if (_quit_after > 0 && ++_frames == _quit_after) {
        _toggle(_cursor);
        _save_and_quit();
    }
}

void BeaconScreen::_draw_board(gfx::Surface& surface) {
    std::vector<bool> lit(BOARD_SIZE * BOARD_SIZE);
    for (const engine::GridPos cell : _lit) lit[cell.y * BOARD_SIZE + cell.x] = true;
    // In the renderer's depth order, a cell's stone, then the cursor on it, then its beacon;
    // items of equal depth keep this list's order.
    _items.clear();
    for (int x = 0; x < BOARD_SIZE; ++x)
        for (int y = 0; y < BOARD_SIZE; ++y) _items.push_back({"stone", x, y, (x + y) % 2 == 1});
    _items.push_back({"cursor", _cursor.x, _cursor.y, {}});
    for (int x = BEACON_OFFSET; x < BOARD_SIZE; x += BEACON_SPACING)
        for (int y = BEACON_OFFSET; y < BOARD_SIZE; y += BEACON_SPACING)
            _items.push_back({"beacon", x, y, bool(lit[y * BOARD_SIZE + x])});
    // Draws nothing when nothing changed since the last frame: the board needs no picture
    // cache of its own.
    _renderer.render_frame(surface, NIGHT, _items);
}

void BeaconScreen::_draw_lines(gfx::Surface& surface) {
    const std::string counted = std::to_string(_lit.size()) + " of " + std::to_string(BEACON_COUNT) + " beacons lit";
    const double middle = surface.width() / 2.0;
    centred_line(surface, _font, counted, middle, MARGIN, COUNT_COLOUR, COUNT_SIZE);
    const double hint_top = surface.height() - MARGIN - _font.measure(HINT, HINT_SIZE).height;
    centred_line(surface, _font, HINT, middle, hint_top, HINT_COLOUR, HINT_SIZE);
}

void BeaconScreen::on_enter() {}

void BeaconScreen::on_exit() {}

void BeaconScreen::_toggle(engine::GridPos cell) {
    if (!has_beacon(cell)) return;
    const auto lit = std::find(_lit.begin(), _lit.end(), cell);
    if (lit == _lit.end()) {
        _lit.push_back(cell);
        _light.play({.pan = _pan_of(cell)});
    } else {
        _lit.erase(lit);
    }
    _renderer.mark_changed();
    _persist();
}

double BeaconScreen::_pan_of(engine::GridPos cell) const {
    // Heard from where it stands across the window, but never from one side alone.
    const double x = _camera.apply(_iso.tile_centre(cell.x, cell.y)).x;
    return std::clamp((x - _width / 2.0) / (_width / 2.0), -1.0, 1.0) * PAN_REACH;
}

bool BeaconScreen::_persist() {
    core::Mapping data;
    data.emplace_back(BEACONS_KEY, _lit);
    try {
        _save.save(data);
        return true;
    } catch (const core::SaveError& error) {
        std::fprintf(stderr, "beacons: %s\n", error.what());
        return false;
    }
}

void BeaconScreen::_save_and_quit() { manager.quit(_persist() ? 0 : 1); }

}  // namespace beacons
