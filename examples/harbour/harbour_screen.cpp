#include "harbour_screen.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>

#include <tarvelune/engine/map_drawing.hpp>
#include <tarvelune/engine/picking.hpp>
#include <tarvelune/graphics/keys.hpp>
#include <tarvelune/states/state_manager.hpp>

#include "pause_screen.hpp"

namespace harbour {
namespace {

namespace keys = gfx::keys;
using engine::ScreenDirection;

constexpr gfx::Color SEA{16, 40, 70};
constexpr gfx::Color TEXT{255, 236, 190};
constexpr gfx::Color SHADOW{0, 0, 0};
constexpr int TEXT_SIZE = 18;
constexpr int HINT_SIZE = 14;
constexpr int MARGIN = 8;
const char* const HINT =
    "W A S D or Z Q S D walk  \u00b7  a click puts a crate down or takes it up  \u00b7  wheel zooms  \u00b7  "
    "R turns  \u00b7  P pauses  \u00b7  Esc quits";
// The keeper walks freely in this much of the view's middle; past it the view follows.
constexpr int FOLLOW_MARGIN_X = 200;
constexpr int FOLLOW_MARGIN_Y = 140;

std::optional<ScreenDirection> walk_direction(gfx::Key key) {
    switch (key) {
        case keys::w: case keys::z: return ScreenDirection::up;
        case keys::a: case keys::q: return ScreenDirection::left;
        case keys::s: return ScreenDirection::down;
        case keys::d: return ScreenDirection::right;
        default: return std::nullopt;
    }
}

std::string cell_text(engine::GridPos cell) { return '[' + std::to_string(cell.x) + ", " + std::to_string(cell.y) + ']'; }

// A file that puts the keeper or a crate where nothing may stand is not one this game wrote.
void check_quay(const Quay& quay, const Town& town, const std::filesystem::path& file) {
    if (!town.open(quay.keeper)) throw core::LoadError(file, "the keeper " + cell_text(quay.keeper) + " cannot stand there");
    for (std::size_t i = 0; i < quay.crates.size(); ++i) {
        const std::string crate = "crate " + std::to_string(i) + " " + cell_text(quay.crates[i]);
        if (!town.open(quay.crates[i]) || quay.crates[i] == quay.keeper)
            throw core::LoadError(file, crate + " cannot stand there");
        if (std::find(quay.crates.begin(), quay.crates.begin() + i, quay.crates[i]) != quay.crates.begin() + i)
            throw core::LoadError(file, crate + " is on another crate");
    }
}

void shadowed_line(gfx::Surface& surface, const gfx::Font& font, const std::string& text, double left, double top,
                   int size) {
    gfx::draw_text(surface, font, text, {left + 1, top + 1}, SHADOW, size);
    gfx::draw_text(surface, font, text, {left, top}, TEXT, size);
}

// Where shadowed_line() draws a line of `size` at (left, top): its box and the shadow's pixel,
// with a pixel on each side for the glyphs' blended edges.
gfx::Rect line_area(int left, int top, gfx::TextSize size) {
    return {left - 1, top - 1, int(size.width) + 3, int(size.height) + 3};
}

}  // namespace

HarbourScreen::HarbourScreen(states::StateManager& manager, core::SaveManager& save, const engine::TileMap& map,
                             const gfx::Font& font, int width, int height, int quit_after)
    : State(manager), _save(save), _map(map), _font(font), _town(map), _iso(engine::map_projection(map)),
      _camera(width, height),
      _count_line({}, [this](gfx::Surface& surface) { shadowed_line(surface, _font, _count_text(), MARGIN, MARGIN, TEXT_SIZE); }),
      _hint_line({}, [this, height](gfx::Surface& surface) {
          shadowed_line(surface, _font, HINT, MARGIN, height - MARGIN - _font.measure(HINT, HINT_SIZE).height, HINT_SIZE);
      }),
      _quit_after(quit_after) {
    for (auto& [key, value] : _save.load({{HARBOUR_KEY, Quay{}}}))
        if (key == HARBOUR_KEY) _quay = std::any_cast<Quay>(std::move(value));
    check_quay(_quay, _town, _save.filepath);

    _camera.dead_zone_width = width - 2 * FOLLOW_MARGIN_X;
    _camera.dead_zone_height = height - 2 * FOLLOW_MARGIN_Y;
    // Kept over the map; the sea beyond the town's corners is the background's.
    _camera.set_bounds(_iso);
    _camera.centre_on(_iso, _quay.keeper.x, _quay.keeper.y);
    _camera.follow(_iso, _quay.keeper);
    const gfx::TextSize hint = _font.measure(HINT, HINT_SIZE);
    _hint_line.set_areas({line_area(MARGIN, height - MARGIN - hint.height, hint)});
    _lines_changed();
    _renderer.add_overlay(_count_line);
    _renderer.add_overlay(_hint_line);
}

void HarbourScreen::handle_event(const gfx::Event& event) {
    switch (event.type) {
        case gfx::EventType::close_request: return _save_and_quit();
        case gfx::EventType::key_press: return _handle_key(event.key);
        case gfx::EventType::key_repeat:
            if (const auto direction = walk_direction(event.key)) _walk(*direction);
            return;
        case gfx::EventType::mouse_press:
            if (event.button != gfx::MouseButton::left) return;
            if (const auto cell = engine::pick_cell(_iso, _camera, event.x, event.y)) _toggle_crate(*cell);
            return;
        case gfx::EventType::mouse_wheel:
            if (event.wheel_y != 0) _zoom(event.wheel_y, {double(event.x), double(event.y)});
            return;
        default: return;
    }
}

void HarbourScreen::_handle_key(gfx::Key key) {
    if (const auto direction = walk_direction(key)) return _walk(*direction);
    switch (key) {
        // The arrows scroll the view (Camera::update); from the first one it is the player's.
        case keys::left: case keys::right: case keys::up: case keys::down: _camera.stop_following(); break;
        case keys::r:
            _iso.rotate(1);
            _camera.set_bounds(_iso);  // the map is not square: its rectangle turns with it
            _camera.centre_on(_iso, _quay.keeper.x, _quay.keeper.y);
            break;
        case keys::escape: _save_and_quit(); break;
        case keys::p: manager.push(std::make_unique<PauseScreen>(manager, _renderer, _font, _camera.width, _camera.height)); break;
        default: break;
    }
}

void HarbourScreen::_walk(ScreenDirection direction) {
    const engine::GridPos step = _iso.grid_step(direction);
    const engine::GridPos to{_quay.keeper.x + step.x, _quay.keeper.y + step.y};
    if (!_town.open(to) || std::find(_quay.crates.begin(), _quay.crates.end(), to) != _quay.crates.end()) return;
    _quay.keeper = to;
    if (!_camera.following()) _camera.follow(_iso, _quay.keeper);
    _renderer.mark_changed();
}

void HarbourScreen::_toggle_crate(engine::GridPos cell) {
    if (!_town.open(cell) || cell == _quay.keeper) return;
    const auto crate = std::find(_quay.crates.begin(), _quay.crates.end(), cell);
    if (crate != _quay.crates.end()) _quay.crates.erase(crate);
    else _quay.crates.push_back(cell);
    _renderer.mark_changed();
    _lines_changed();
    _persist();
}

void HarbourScreen::_zoom(int steps, gfx::ScreenPos about) {
    const double* at = std::find(std::begin(ZOOMS), std::end(ZOOMS), _iso.zoom);
    const auto index = std::clamp<std::ptrdiff_t>((at - std::begin(ZOOMS)) + steps, 0, std::size(ZOOMS) - 1);
    _camera.zoom_about(_iso, ZOOMS[index], about);
}

void HarbourScreen::update() { _camera.update(manager.frame_seconds()); }

bool HarbourScreen::idle() const { return !_camera.scrolling() && _quit_after == 0; }

std::int64_t HarbourScreen::_time_ms() const {
    return _start ? std::llround((manager.seconds() - *_start) * 1000.0) : 0;
}

std::optional<double> HarbourScreen::wake_at() const {
    // The next frame after the one on the window, not after now: the clock runs on while it rests.
    const std::optional<std::int64_t> next = _start ? engine::next_animation_change(_map, _drawn_ms) : std::nullopt;
    if (!next) return std::nullopt;
    return *_start + double(*next) / 1000.0;
}

void HarbourScreen::draw(gfx::Surface& surface) {
    if (!_start) _start = manager.seconds();
    _items.clear();
    for (const engine::GridPos crate : _quay.crates) _items.push_back({"crate", crate.x, crate.y, {}});
    _items.push_back({"keeper", _quay.keeper.x, _quay.keeper.y, {}});
    // The items stand in the layer the map names for them: the town, among its houses and trees.
    _drawn_ms = _time_ms();
    // The lines over it are the renderer's overlays: drawn again only where they or the map change.
    _renderer.render_frame(surface, SEA, _map, _items, _drawn_ms);
    if (_quit_after > 0 && ++_frames == _quit_after) {
        const engine::GridPos step = _iso.grid_step(ScreenDirection::down);
        _toggle_crate({_quay.keeper.x + step.x, _quay.keeper.y + step.y});
        _save_and_quit();
    }
}

std::string HarbourScreen::_count_text() const {
    const std::size_t count = _quay.crates.size();
    return std::to_string(count) + (count == 1 ? " crate" : " crates") + " on the quay";
}

void HarbourScreen::_lines_changed() {
    _count_line.set_areas({line_area(MARGIN, MARGIN, _font.measure(_count_text(), TEXT_SIZE))});
}

bool HarbourScreen::_persist() {
    try {
        _save.save({{HARBOUR_KEY, _quay}});
        return true;
    } catch (const core::SaveError& error) {  // the quay is kept; the next save tries again
        std::fprintf(stderr, "harbour: %s\n", error.what());
        return false;
    }
}

void HarbourScreen::_save_and_quit() { manager.quit(_persist() ? 0 : 1); }

}  // namespace harbour
