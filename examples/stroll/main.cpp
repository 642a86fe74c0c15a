// A whole game on a map made in Tiled: walk with W A S D through the town of harbour.tmx (beside
// the program), never onto a tile whose bool property "blocks" is true; the arrows scroll, the
// wheel zooms, Escape or the close button saves where you stand (in stroll.json) and quits.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include <tarvelune/core/persistence.hpp>
#include <tarvelune/engine/map_drawing.hpp>
#include <tarvelune/graphics/draw.hpp>
#include <tarvelune/launch/run_game.hpp>
#include <tarvelune/maps/tiled.hpp>

using engine::ScreenDirection;
using core::json::Array, core::json::Value;
const std::map<gfx::Key, ScreenDirection> WALK{{gfx::keys::w, ScreenDirection::up},
                                                {gfx::keys::a, ScreenDirection::left},
                                                {gfx::keys::s, ScreenDirection::down},
                                                {gfx::keys::d, ScreenDirection::right}};

class Stroll final : public states::State {
public:
    Stroll(states::StateManager& stack, core::SaveManager& save, const engine::TileMap& map)
        : State(stack), _save(save), _map(map), _iso(engine::map_projection(map)) {
        const Array at = std::any_cast<Value>(save.load({{"at", Value(Array{10, 8})}})[0].second).as_array();
        _at = {int(at.at(0).as_int64().value()), int(at.at(1).as_int64().value())};
        _camera.set_bounds(_iso);
        _camera.follow(_iso, _at);
    }
    void handle_event(const gfx::Event& e) override {
        const bool key = e.type == gfx::EventType::key_press;
        if (e.type == gfx::EventType::close_request || (key && e.key == gfx::keys::escape)) {
            _save.save({{"at", Value(Array{_at.x, _at.y})}});  // a SaveError ends the game: one line, status 1
            manager.quit(0);
        } else if (e.type == gfx::EventType::mouse_wheel) {
            _camera.zoom_about(_iso, _iso.zoom * (e.wheel_y > 0 ? 1.25 : 0.8), {double(e.x), double(e.y)});
        } else if (const auto way = WALK.find(e.key); key && way != WALK.end()) {
            const engine::GridPos step = _iso.grid_step(way->second), to{_at.x + step.x, _at.y + step.y};
            const auto tile = _map.tile(_map.find_layer("ground")->tiles()->cell(to.x, to.y).gid);  // none off the map
            const engine::TileData* data = tile ? tile->tileset->tile(tile->id) : nullptr;
            const bool* blocks = data ? data->properties.get<bool>("blocks") : nullptr;
            if (tile && !(blocks && *blocks)) _at = to;
            _renderer.mark_changed();
        }
    }
    void update() override { _camera.update(manager.frame_seconds()); }
    bool idle() const override { return !_camera.scrolling(); }  // rests, but for the water's next frame:
    std::optional<double> wake_at() const override {  // the frame after the one drawn
        const auto next = engine::next_animation_change(_map, _drawn_ms);
        return next ? std::optional<double>(*next / 1000.0) : std::nullopt;
    }
    void draw(gfx::Surface& surface) override {  // the walker stands in the layer the map names for items
        const engine::DrawItem walker{"walker", _at.x, _at.y, {}};
        _drawn_ms = std::int64_t(manager.seconds() * 1000);
        _renderer.render_frame(surface, {16, 40, 70}, _map, std::span(&walker, 1), _drawn_ms);
    }
    void on_enter() override {}
    void on_exit() override {}

private:
    core::SaveManager& _save;
    const engine::TileMap& _map;
    engine::GridPos _at;
    std::int64_t _drawn_ms = 0;  // the water's time in the frame on the window
    engine::IsoCamera _iso;
    engine::Camera _camera{960, 540};
    engine::IsoRenderer _renderer{_camera, _iso};
};

int main() {
    engine::on_draw([](gfx::Surface& s, std::string_view kind, engine::ScreenPos at, const std::any&) {
        const engine::IsoCamera& iso = *engine::drawing_projection();  // a red dot on its tile's centre
        const int r = int(6 * iso.zoom);
        if (kind == "walker") gfx::fill_circle(s, {220, 30, 30}, int(at.x), int(at.y + iso.drawn_tile_height() / 2), r);
        return kind == "walker";
    });
    std::optional<engine::TileMap> map;
    launch::GameHooks hooks;
    hooks.first_screen = [&](states::StateManager& stack, core::SaveManager& save) {  // a bad map: one line, status 1
        map = maps::load_tiled(std::filesystem::read_symlink("/proc/self/exe").parent_path() / "harbour.tmx");
        return std::make_unique<Stroll>(stack, save, *map);
    };
    const launch::GameSettings settings{.name = "stroll", .title = "Stroll", .width = 960, .height = 540,
                                        .save_path = "stroll.json"};
    return launch::run_game(settings, hooks);
}
