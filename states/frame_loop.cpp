#include "tarvelune/states/frame_loop.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "tarvelune/graphics/platform.hpp"
#include "tarvelune/graphics/process.hpp"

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
    void present_areas(std::span<const gfx::Rect> areas) override { gfx::present(areas); }
    bool ending_asked() override { return gfx::ending_signal_came(); }
};

}  // namespace

int run_frame_loop(StateManager& stack, gfx::FrameClock& clock, FramePlatform& platform) {
    // A screen quit, or none is left to hand anything to: nothing else could end the game.
    const auto over = [&] { return stack.quit_requested() || stack.current() == nullptr; };
    if (over()) return stack.exit_status();

    std::vector<gfx::Event> events;
    bool events_since_drawn = true;  // any event handed over since the last drawing
    // Hands over what is waiting; true when the loop is to end.
    const auto handle_waiting_events = [&] {
        platform.take_events(events);
        if (!events.empty()) events_since_drawn = true;
        for (const gfx::Event& event : events) {
            stack.handle_event(event);
            if (over()) return true;
            // The process was asked to end, once: later signals are ignored, so a screen that
            // did not quit on this close request would keep the game going for good.
            if (event.type == gfx::EventType::close_request && platform.ending_asked()) return true;
        }
        return false;
    };

    std::optional<std::uint64_t> shown;  // the surface version last presented
    clock.wait_for_frame();              // starts the grid at this first frame
    double last_update = clock.seconds();
    bool first_since_rest = true;  // the first update, or the first after a rest, is one frame on
    bool rest_for_wake = false;    // the last rest was until a time a screen asked for
    std::optional<double> wake;    // when the screens asked to be drawn next, at the last frame
    for (;;) {
        if (handle_waiting_events()) break;
        const double now = clock.seconds();
        // A rest until a screen's wake-up, ended by the clock, is part of its animation: the
        // update is told the time it really took. One ended by input starts things moving anew.
        if (rest_for_wake && events.empty()) first_since_rest = false;
        rest_for_wake = false;
        stack.set_frame_seconds(first_since_rest ? clock.period_seconds() : now - last_update);
        stack.set_seconds(now);
        last_update = now;
        first_since_rest = false;
        // An idle stack's update changes nothing and its drawing draws the same picture until an
        // event comes, so once drawn after the last event, and still on the surface as shown, it
        // is not drawn again: screens stacked over one another rest too, though each drawing
        // changes the surface under the others. A screen's wake-up time, once reached, is an
        // event of its own.
        const bool due = wake && now >= *wake;
        const bool unchanged = stack.idle() && !events_since_drawn && !due;
        stack.update();
        if (over()) break;
        gfx::Surface& surface = platform.surface();
        if (!(unchanged && shown == surface.version() && !platform.display_wants_present())) {
            stack.draw(surface);
            events_since_drawn = false;
        }
        if (over()) break;
        // When the screens, as they now are, want to be drawn next.
        wake = stack.wake_at();
        // A still picture is not sent to the display again: presenting costs the display
        // server as much as the program, sixty times a second.
        if (shown != surface.version() || platform.display_wants_present()) {
            // Only what changed goes to the display, when the drawing said what that was.
            if (surface.changes_known() && !platform.display_wants_present())
                platform.present_areas(surface.changed_areas());
            else
                platform.present();
            surface.changes_shown();
            shown = surface.version();
        } else if (stack.idle()) {
            // Nothing will change before something comes, or before the earliest time a screen
            // asked to be woken at: sleep until then, and run a frame at once. The last present
            // was at least a frame ago, so none comes early. A wake-up already due is the next
            // frame's, on the grid.
            // To the microsecond first, so that a time a screen worked out in tenths lands on its
            // millisecond and not one after.
            const double left_ms =
                wake ? std::round((*wake - clock.seconds()) * 1e6) / 1000.0 : double(IDLE_WAKE_MS);
            if (left_ms > 0) {
                clock.rest(std::uint32_t(std::min(std::ceil(left_ms), double(IDLE_WAKE_MS))));
                first_since_rest = true;
                rest_for_wake = wake.has_value();
                continue;
            }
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
