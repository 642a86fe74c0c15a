#include "beacon_screen.hpp"

#include <algorithm>
#include <any>
#include <cstdio>
#include <utility>

#include <tarvelune/graphics/draw.hpp>
#include <tarvelune/graphics/keys.hpp>
#include <tarvelune/states/state_manager.hpp>

#include "beacon_codec.hpp"
#include "beacon_hooks.hpp"

namespace beacons {
namespace {

constexpr gfx::Key SPACE = ' ';
constexpr gfx::Color NIGHT{10, 10, 25};

}  // namespace

BeaconScreen::BeaconScreen(states::StateManager& manager, core::SaveManager& save, int width,
                           int height, int quit_after)
    : State(manager), _save(save), _camera(width, height), _quit_after(quit_after) {
    core::Mapping defaults;
    defaults.emplace_back(BEACONS_KEY, std::vector<engine::GridPos>{});
    for (auto& [key, value] : _save.load(defaults))
        if (key == BEACONS_KEY) _lit = std::any_cast<std::vector<engine::GridPos>>(std::move(value));
}

void BeaconScreen::handle_event(const gfx::Event& event) {
    if (event.type == gfx::EventType::close_request) return _save_and_quit();
    if (event.type != gfx::EventType::key_press) return;
    // The arrows move over the board as it is seen: up is up the screen in every orientation.
    const auto step = [this](int dx, int dy) {
        for (int turn = 0; turn < _iso.rotation; ++turn) dx = -std::exchange(dy, dx);
        _cursor.x = std::clamp(_cursor.x + dx, 0, BOARD_SIZE - 1);
        _cursor.y = std::clamp(_cursor.y + dy, 0, BOARD_SIZE - 1);
    };
    switch (event.key) {
        case gfx::keys::up: step(-1, -1); break;
        case gfx::keys::down: step(1, 1); break;
        case gfx::keys::left: step(-1, 1); break;
        case gfx::keys::right: step(1, -1); break;
        case gfx::keys::r: _iso.rotate(1); break;
        case SPACE: _toggle(); break;
        case gfx::keys::escape: _save_and_quit(); return;
        default: return;
    }
    // The cursor, the beacons or the view changed: the next frame is drawn anew.
    _renderer.mark_changed();
}

void BeaconScreen::update() {}

void BeaconScreen::draw(gfx::Surface& surface) {
    _items.clear();
    for (int x = 0; x < BOARD_SIZE; ++x)
        for (int y = 0; y < BOARD_SIZE; ++y) _items.push_back({"stone", x, y, {}});
    for (const engine::GridPos cell : _lit) _items.push_back({"beacon", cell.x, cell.y, {}});
    _items.push_back({"cursor", _cursor.x, _cursor.y, {}});
    // Draws nothing when nothing changed since the last frame, so an idle board costs nothing.
    _renderer.render_frame(surface, NIGHT, _items);

    if (_quit_after > 0 && ++_frames == _quit_after) {
        _toggle();
        _save_and_quit();
    }
}

void BeaconScreen::on_enter() {}

void BeaconScreen::on_exit() {}

void BeaconScreen::_toggle() {
    _renderer.mark_changed();
    const auto lit = std::find(_lit.begin(), _lit.end(), _cursor);
    if (lit == _lit.end())
        _lit.push_back(_cursor);
    else
        _lit.erase(lit);
    _persist();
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
