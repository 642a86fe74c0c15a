// Not a test: a tiny game on the engine alone, for the player-level input tests. Its one screen
// writes every input event it is given to events.txt in the working directory, one line each,
// flushed at once, so a test that clicks and types into its window reads what a screen got:
//   key_press KEY MODIFIERS       (also key_repeat, key_release; the engine's key code and bits)
//   mouse_press BUTTON X Y CLICKS (also mouse_release; BUTTON is left, middle, right, x1, x2)
//   mouse_motion X Y DX DY
//   mouse_wheel X Y STEPS_X STEPS_Y
//   text BYTES
//   close_request
// Typed text is asked for from the start. Escape, and the close button, end it with status 0;
// F12 makes its screen throw, as a game's own fault would, to show how the start-up call ends it.
// The window is 1280 x 720 and titled "Tarvelune", as the farm's is, so the tests find it alike.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include <tarvelune/graphics/draw.hpp>
#include <tarvelune/graphics/platform.hpp>
#include <tarvelune/launch/run_game.hpp>
#include <tarvelune/states/state.hpp>
#include <tarvelune/states/state_manager.hpp>

namespace {

const char* name_of(gfx::MouseButton button) {
    switch (button) {
    case gfx::MouseButton::left: return "left";
    case gfx::MouseButton::middle: return "middle";
    case gfx::MouseButton::right: return "right";
    case gfx::MouseButton::x1: return "x1";
    case gfx::MouseButton::x2: return "x2";
    case gfx::MouseButton::none: break;
    }
    return "none";
}

class EchoScreen final : public states::State {
public:
    EchoScreen(states::StateManager& manager, std::FILE* out) : State(manager), _out(out) {}

    void handle_event(const gfx::Event& e) override {
        using gfx::EventType;
        switch (e.type) {
        case EventType::key_press: _write("key_press %d %d\n", e.key, e.modifiers); break;
        case EventType::key_repeat: _write("key_repeat %d %d\n", e.key, e.modifiers); break;
        case EventType::key_release: _write("key_release %d %d\n", e.key, e.modifiers); break;
        case EventType::mouse_press: _write("mouse_press %s %d %d %d\n", name_of(e.button), e.x, e.y, e.clicks); break;
        case EventType::mouse_release:
            _write("mouse_release %s %d %d %d\n", name_of(e.button), e.x, e.y, e.clicks);
            break;
        case EventType::mouse_motion: _write("mouse_motion %d %d %d %d\n", e.x, e.y, e.dx, e.dy); break;
        case EventType::mouse_wheel: _write("mouse_wheel %d %d %d %d\n", e.x, e.y, e.wheel_x, e.wheel_y); break;
        case EventType::text: _write("text %s\n", e.text); break;
        case EventType::close_request: _write("close_request\n"); break;
        case EventType::focus_gained:
        case EventType::focus_lost:
        case EventType::pad_added:
        case EventType::pad_removed:
        case EventType::pad_press:
        case EventType::pad_release:
        case EventType::pad_axis:
        case EventType::window_resized:
        case EventType::other: break;
        }
        if (e.type == EventType::close_request || (e.type == EventType::key_press && e.key == gfx::keys::escape))
            manager.quit(0);
        if (e.type == EventType::key_press && e.key == gfx::keys::f12) throw std::runtime_error("the echo was told to fail");
    }
    void update() override {}
    void draw(gfx::Surface& surface) override { gfx::fill(surface, {0, 0, 60}); }
    void on_enter() override {}
    void on_exit() override {}
    bool idle() const override { return true; }

private:
    // One line, at once: the test reads the file while the echo runs.
    [[gnu::format(printf, 2, 3)]] void _write(const char* format, ...) {
        std::va_list args;
        va_start(args, format);
        std::vfprintf(_out, format, args);
        va_end(args);
        std::fflush(_out);
    }

    std::FILE* _out;
};

}  // namespace

int main() {
    // A click that comes within moments of the window getting the focus is taken as the click
    // that focused it and swallowed, by SDL's default; the tests focus the window just before
    // they click, so every click is let through here.
    setenv("SDL_MOUSE_FOCUS_CLICKTHROUGH", "1", 1);
    std::FILE* out = std::fopen("events.txt", "w");
    if (out == nullptr) return 1;
    launch::GameHooks hooks;
    hooks.first_screen = [out](states::StateManager& stack, core::SaveManager&) {
        gfx::start_text_input();
        return std::make_unique<EchoScreen>(stack, out);
    };
    // It saves nothing: the save's name only gives the lock something to hold.
    const int status = launch::run_game(
        {.name = "input echo", .title = "Tarvelune", .width = 1280, .height = 720, .fps = 60, .save_path = "echo.json"},
        hooks);
    std::fclose(out);
    return status;
}
