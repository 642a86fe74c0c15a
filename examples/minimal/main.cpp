// The smallest whole game on the Tarvelune engine: a board of 8 × 8 stones; a click on a stone, or
// Space, lights one more lamp and saves; the arrows scroll; Escape or the close button saves and
// quits. The count is kept in lamps.json.
#include <any>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include <tarvelune/core/persistence.hpp>
#include <tarvelune/engine/picking.hpp>
#include <tarvelune/engine/renderer.hpp>
#include <tarvelune/engine/tile_shape.hpp>
#include <tarvelune/graphics/draw.hpp>
#include <tarvelune/launch/run_game.hpp>
#include <tarvelune/states/state_manager.hpp>

constexpr int BOARD = 8;

class Lamps final : public states::State {
public:
    Lamps(states::StateManager& stack, core::SaveManager& save) : State(stack), _save(save) {
        // Throws core::LoadError for a file it cannot use: run_game says so and ends the game.
        for (auto& [key, value] : _save.load({{"lamps", core::json::Value(0)}}))
            if (key == "lamps") _lamps = std::any_cast<core::json::Value>(value).as_int64().value_or(0);
    }
    void handle_event(const gfx::Event& e) override {
        const bool click = e.type == gfx::EventType::mouse_press && e.button == gfx::MouseButton::left &&
                           engine::pick_cell(_iso, _camera, BOARD, BOARD, e.x, e.y);
        if (click || (e.type == gfx::EventType::key_press && e.key == gfx::keys::space)) {
            ++_lamps;
            _renderer.mark_changed();
            _persist();
        } else if (e.type == gfx::EventType::close_request ||
                   (e.type == gfx::EventType::key_press && e.key == gfx::keys::escape)) {
            manager.quit(_persist() ? 0 : 1);  // status 1 when the last save failed
        }
    }
    void update() override { _camera.update(manager.frame_seconds()); }
    bool idle() const override { return !_camera.scrolling(); }  // rests while no arrow is held
    void draw(gfx::Surface& surface) override {
        std::vector<engine::DrawItem> stones;
        for (int i = 0; i < BOARD * BOARD; ++i) stones.push_back({"stone", i % BOARD, i / BOARD, i < _lamps});
        _renderer.render_frame(surface, {20, 20, 40}, stones);
    }
    void on_enter() override {}
    void on_exit() override {}

private:
    bool _persist() {
        try {
            _save.save({{"lamps", core::json::Value(_lamps)}});
            return true;
        } catch (const core::SaveError& error) {  // the lamps are kept; the next save tries again
            std::fprintf(stderr, "lamps: %s\n", error.what());
            return false;
        }
    }
    core::SaveManager& _save;
    long _lamps = 0;
    engine::IsoCamera _iso{64, 32, BOARD};
    engine::Camera _camera{800, 480};
    engine::IsoRenderer _renderer{_camera, _iso};
};

int main() {
    // A stone is a tile diamond, lit or not.
    engine::on_draw([](gfx::Surface& s, std::string_view kind, engine::ScreenPos at, const std::any& lit) {
        if (kind != "stone") return false;
        gfx::fill_polygon(s, std::any_cast<bool>(lit) ? gfx::Color{250, 200, 60} : gfx::Color{90, 90, 100},
                          engine::tile_diamond(at, 64, 32));
        return true;
    });
    launch::GameHooks hooks;
    hooks.first_screen = [](states::StateManager& stack, core::SaveManager& save) {
        return std::make_unique<Lamps>(stack, save);
    };
    return launch::run_game({.name = "lamps", .title = "Lamps", .width = 800, .height = 480, .fps = 60,
                             .save_path = "lamps.json"},
                            hooks);
}
