#include "tarvelune/states/frame_loop.hpp"

#include <cstdint>
#include <optional>

#include "tarvelune/graphics/platform.hpp"

namespace states {
namespace {

// How long an idle loop sleeps at most without an event: it still wakes now and then for what
// does not come as an event (a signal caught by another thread, a finished background task).
constexpr std::uint32_t IDLE_WAKE_MS = 250;

class WindowPlatform final : public FramePlatform {
public:
    void take_events(std::vector<gfx::Event>& out) override { gfx::take_events(out); }
    gfx::Surface& surface() override { return gfx::window_surface(); }
    bool display_wants_present() override { return gfx::display_wants_present(); }
    void present() override { gfx::present(); }
};

}  // namespace

int run_frame_loop(StateManager& stack, gfx::FrameClock& clock, FramePlatform& platform) {
    std::vector<gfx::Event> events;
    // Hands over what is waiting; true when a handler asked to quit.
    const auto handle_waiting_events = [&] {
        platform.take_events(events);
        for (const gfx::Event& event : events) {
            stack.handle_event(event);
            if (stack.quit_requested()) return true;
        }
        return false;
    };

    std::optional<std::uint64_t> shown;  // the surface version last presented
    clock.wait_for_frame();              // starts the grid at this first frame
    for (;;) {
        if (handle_waiting_events()) break;
        stack.update();
        if (stack.quit_requested()) break;
        gfx::Surface& surface = platform.surface();
        stack.draw(surface);
        if (stack.quit_requested()) break;
        // A still picture is not sent to the display again: presenting costs the display
        // server as much as the program, sixty times a second.
        if (shown != surface.version() || platform.display_wants_present()) {
            platform.present();
            shown = surface.version();
        } else if (stack.idle()) {
            // Nothing will change before something comes: sleep until it does, then run a
            // frame at once. The last present was at least a frame ago, so none comes early.
            clock.rest(IDLE_WAKE_MS);
            continue;
        }
        while (!clock.wait_for_frame()) {
            if (handle_waiting_events()) return stack.exit_status();
        }
    }
    return stack.exit_status();
}

int run_frame_loop(StateManager& stack, int fps) {
    gfx::FrameClock clock(fps, gfx::clock_woken_by_input());
    WindowPlatform window;
    return run_frame_loop(stack, clock, window);
}

}  // namespace states
