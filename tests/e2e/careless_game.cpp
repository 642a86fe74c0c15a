// Not a test: a small game on the engine alone that makes the mistakes a careless game makes, for
// the player-level tests of how the start-up call copes with them. CARELESS says which:
//   pop_on_key        its only screen pops itself at Space
//   pop_on_enter      its only screen pops itself as soon as it is pushed
//   deaf              its only screen heeds neither Escape nor the close button
//   title_over_board  first_screen pushes a board and returns a title over it; Space pops the title
//   null_first        first_screen gives no screen
//   throw_int         Space makes its screen throw 42, a value that is not an exception
//   throw_int_first   first_screen throws 42
// CARELESS_SETTINGS="WIDTH HEIGHT FPS" replaces its settings (1280 720 60). Its last save writes
// the name of the screen it is handed to last_save.txt; CARELESS_LAST_SAVE=fails makes it say
// the save failed. The window is titled "Tarvelune", as the farm's is, so the tests find it alike.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include <tarvelune/graphics/draw.hpp>
#include <tarvelune/graphics/keys.hpp>
#include <tarvelune/launch/run_game.hpp>
#include <tarvelune/states/state.hpp>
#include <tarvelune/states/state_manager.hpp>

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// A screen of this game: a name for its last save, a colour, and what it does at Space.
class Screen final : public states::State {
public:
    Screen(states::StateManager& manager, std::string name, gfx::Color colour, std::string_view fault)
        : State(manager), name(std::move(name)), _colour(colour), _fault(fault) {}

    void handle_event(const gfx::Event& e) override {
        const bool escape = e.type == gfx::EventType::key_press && e.key == gfx::keys::escape;
        if (_fault != "deaf" && (escape || e.type == gfx::EventType::close_request)) return manager.quit(0);
        if (e.type != gfx::EventType::key_press || e.key != gfx::keys::space) return;
        if (_fault == "throw_int") throw 42;
        if (_fault == "pop_on_key" || _fault == "title_over_board") manager.pop();
    }
    void update() override {}
    void draw(gfx::Surface& surface) override { gfx::fill(surface, _colour); }
    void on_enter() override {
        if (_fault == "pop_on_enter") manager.pop();
    }
    void on_exit() override {}
    bool idle() const override { return true; }

    const std::string name;

private:
    gfx::Color _colour;
    std::string _fault;
};

}  // namespace

int main() {
    const std::string fault = environment("CARELESS");
    launch::GameSettings settings{
        .name = "careless", .title = "Tarvelune", .width = 1280, .height = 720, .fps = 60, .save_path = "careless.json"};
    if (const std::string asked = environment("CARELESS_SETTINGS"); !asked.empty())
        std::istringstream(asked) >> settings.width >> settings.height >> settings.fps;

    launch::GameHooks hooks;
    hooks.first_screen = [&fault](states::StateManager& stack, core::SaveManager&) -> std::unique_ptr<states::State> {
        if (fault == "null_first") return nullptr;
        if (fault == "throw_int_first") throw 42;
        if (fault == "title_over_board") {
            stack.push(std::make_unique<Screen>(stack, "board", gfx::Color{0, 60, 0}, fault));
            return std::make_unique<Screen>(stack, "title", gfx::Color{60, 0, 0}, fault);
        }
        return std::make_unique<Screen>(stack, "only", gfx::Color{0, 0, 60}, fault);
    };
    hooks.last_save = [](states::State& screen) {
        std::FILE* out = std::fopen("last_save.txt", "w");
        if (out == nullptr) return false;
        std::fprintf(out, "%s\n", static_cast<Screen&>(screen).name.c_str());
        std::fclose(out);
        return environment("CARELESS_LAST_SAVE") != "fails";
    };
    return launch::run_game(settings, hooks);
}
