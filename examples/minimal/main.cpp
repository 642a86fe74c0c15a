// The smallest whole game on the Tarvelune engine: Space lights one more lamp and saves, Escape
// or the close button saves and quits. The lamps are kept in lamps.json.
#include <any>
#include <cstdio>
#include <memory>

#include <tarvelune/core/persistence.hpp>
#include <tarvelune/graphics/draw.hpp>
#include <tarvelune/graphics/keys.hpp>
#include <tarvelune/launch/run_game.hpp>
#include <tarvelune/states/state_manager.hpp>

class Lamps final : public states::State {
public:
    Lamps(states::StateManager& stack, core::SaveManager& save) : State(stack), _save(save) {
        // Throws core::LoadError for a file it cannot use: run_game says so and ends the game.
        for (auto& [key, value] : _save.load({{"lamps", core::json::Value(0)}}))
            if (key == "lamps") _lamps = std::any_cast<core::json::Value>(value).as_int64().value_or(0);
    }
    void handle_event(const gfx::Event& event) override {
        const bool key = event.type == gfx::EventType::key_press;
        if (key && event.key == ' ') {
            ++_lamps;
            save();
        } else if (event.type == gfx::EventType::close_request || (key && event.key == gfx::keys::escape)) {
            manager.quit(save() ? 0 : 1);  // status 1 when the last save failed
        }
    }
    void update() override {}
    bool idle() const override { return true; }  // only an event changes anything
    void draw(gfx::Surface& surface) override {
        gfx::fill(surface, {20, 20, 40});
        for (int lamp = 0; lamp < _lamps && lamp < 30; ++lamp) gfx::fill_circle(surface, {250, 200, 60}, 30 + 40 * lamp, 240, 12);
    }
    void on_enter() override {}
    void on_exit() override {}

private:
    bool save() {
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
};

int main() {
    launch::GameHooks hooks;
    hooks.first_screen = [](states::StateManager& stack, core::SaveManager& save) {
        return std::make_unique<Lamps>(stack, save);
    };
    return launch::run_game({.name = "lamps", .title = "Lamps", .width = 1280, .height = 480, .fps = 60,
                             .save_path = "lamps.json"},
                            hooks);
}
