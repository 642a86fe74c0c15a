#include "app/main.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "graphics/draw.hpp"
#include "graphics/platform.hpp"
#include "states/state_manager.hpp"

namespace app {
namespace {

// Stands in for the farm screen: clears the window, quits on Escape or the close button.
class BlankState final : public states::State {
public:
    using State::State;
    void handle_event(const gfx::Event& event) override {
        if (event.type == gfx::EventType::close_request ||
            (event.type == gfx::EventType::key_press && event.key == gfx::keys::escape)) {
            gfx::shut_down();
            std::exit(0);
        }
    }
    void update() override {}
    void draw(gfx::Surface& surface) override { gfx::fill(surface, {30, 30, 30}); }
    void on_enter() override { State::on_enter(); }
    void on_exit() override { State::on_exit(); }
};

}  // namespace

void register_game() {}

int main() {
    try {
        gfx::start();
        gfx::open_window(SCREEN_W, SCREEN_H);
        gfx::set_title("Tarvelune");
    } catch (const gfx::Error& error) {
        std::fprintf(stderr, "tarvelune: cannot open the window: %s\n", error.what());
        gfx::shut_down();
        return 1;
    }
    gfx::FrameClock clock(FPS);
    states::StateManager stack;
    stack.push(std::make_unique<BlankState>(stack));

    std::vector<gfx::Event> events;
    for (;;) {
        gfx::take_events(events);
        for (const gfx::Event& event : events) stack.handle_event(event);
        stack.update();
        stack.draw(gfx::window_surface());
        gfx::present();
        clock.wait_for_frame();
    }
}

}  // namespace app
