#include "scene_screen.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <span>

#include <tarvelune/engine/map_drawing.hpp>
#include <tarvelune/engine/map_elevation.hpp>
#include <tarvelune/graphics/keys.hpp>
#include <tarvelune/states/state_manager.hpp>

namespace scene {
namespace {

constexpr gfx::Color SEA{16, 40, 70};
constexpr gfx::Color TEXT{255, 236, 190};
constexpr gfx::Color SHADOW{0, 0, 0};
constexpr int TEXT_SIZE = 18;
constexpr double MARGIN = 8;

std::size_t objects_in(const engine::Layer* layer) {
    const engine::ObjectLayer* objects = layer != nullptr ? layer->objects() : nullptr;
    return objects != nullptr ? objects->objects.size() : 0;
}

double zoom_after(double zoom, int steps) {
    const double* at = std::find(std::begin(ZOOMS), std::end(ZOOMS), zoom);
    const auto index = std::clamp<std::ptrdiff_t>((at - std::begin(ZOOMS)) + steps, 0, std::size(ZOOMS) - 1);
    return ZOOMS[index];
}

}  // namespace

SceneScreen::SceneScreen(states::StateManager& manager, const engine::TileMap& map, const gfx::Font& font)
    : State(manager), _map(map), _font(font), _objects(objects_in(engine::items_layer(map))),
      _iso(engine::map_projection(map)), _line_overlay({}, [this](gfx::Surface& surface) {
          gfx::draw_text(surface, _font, _shown_line, {MARGIN + 1, MARGIN + 1}, SHADOW, TEXT_SIZE);
          gfx::draw_text(surface, _font, _shown_line, {MARGIN, MARGIN}, TEXT, TEXT_SIZE);
      }) {
    // The hills and the walker's head rise above the ground's outline.
    _iso.highest = engine::elevation_range(map).highest + 2;
    _camera.centre_on(_iso, START.x, START.y);
    _line_changed();
    _renderer.add_overlay(_line_overlay);
}

void SceneScreen::_line_changed() {
    const std::string line = _line();
    if (line == _shown_line) return;
    _shown_line = line;
    // The line's box, its shadow's pixel and a pixel on each side for the glyphs' blended edges.
    const gfx::TextSize size = _font.measure(line, TEXT_SIZE);
    _line_overlay.set_areas({{int(MARGIN) - 1, int(MARGIN) - 1, int(size.width) + 3, int(size.height) + 3}});
}

void SceneScreen::handle_event(const gfx::Event& event) {
    switch (event.type) {
        case gfx::EventType::close_request: manager.quit(0); return;
        case gfx::EventType::key_press:
            if (event.key == gfx::keys::escape) manager.quit(0);
            return;
        case gfx::EventType::mouse_wheel:
            if (event.wheel_y != 0)
                _camera.zoom_about(_iso, zoom_after(_iso.zoom, event.wheel_y), {double(event.x), double(event.y)});
            _line_changed();
            return;
        default: return;
    }
}

void SceneScreen::update() {
    _camera.update(manager.frame_seconds());
    if (!_walker.walking()) return;
    // Only the walker is drawn again, where it stood and where it stands now, not the whole town.
    _renderer.mark_changed(_walker.item());
    _walker.walk(manager.frame_seconds());
    _renderer.mark_changed(_walker.item());
    _line_changed();
}

bool SceneScreen::idle() const { return !_camera.scrolling() && !_walker.walking(); }

std::int64_t SceneScreen::_time_ms() const {
    return _start ? std::llround((manager.seconds() - *_start) * 1000.0) : 0;
}

std::optional<double> SceneScreen::wake_at() const {
    // The water's next frame after the one on the window, not after now: the clock runs on while it rests.
    const std::optional<std::int64_t> next = _start ? engine::next_animation_change(_map, _drawn_ms) : std::nullopt;
    if (!next) return std::nullopt;
    return *_start + double(*next) / 1000.0;
}

std::string SceneScreen::_line() const {
    char zoom[16];
    std::snprintf(zoom, sizeof zoom, "%g", _iso.zoom);
    const engine::GridPos at = _walker.cell();
    return std::to_string(_objects) + " objects  \u00b7  zoom " + zoom + "  \u00b7  walker at " + std::to_string(at.x) +
           ", " + std::to_string(at.y);
}

void SceneScreen::draw(gfx::Surface& surface) {
    if (!_start) _start = manager.seconds();
    _drawn_ms = _time_ms();
    // The line over it is the renderer's overlay: drawn again only where it or the town under it change.
    _renderer.render_frame(surface, SEA, _map, std::span(&_walker.item(), 1), _drawn_ms);
}

}  // namespace scene
