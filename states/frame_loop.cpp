#include "tarvelune/states/frame_loop.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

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

FrameLoop::FrameLoop(StateManager& stack, gfx::FrameClock& clock, FramePlatform& platform)
    : _stack(stack), _clock(clock), _platform(platform) {}

// A screen quit, or none is left to hand anything to: nothing else could end the game.
bool FrameLoop::_over() const { return _stack.quit_requested() || _stack.current() == nullptr; }

// Hands over what is waiting; true when the loop is to end.
bool FrameLoop::_handle_waiting_events() {
    _platform.take_events(_events);
    if (!_events.empty()) _events_since_drawn = true;
    for (const gfx::Event& event : _events) {
        _stack.handle_event(event);
        if (_over()) return true;
        // The process was asked to end, once: later signals are ignored, so a screen that
        // did not quit on this close request would keep the game going for good.
        if (event.type == gfx::EventType::close_request && _platform.ending_asked()) return true;
    }
    return false;
}

bool FrameLoop::step(std::uint32_t early_ms) {
    if (_ended) return false;
    switch (_phase) {
    case Phase::starting:
        if (_over()) return !(_ended = true);
        _clock.frame_due();  // starts the grid at this first frame
        _last_update = _clock.seconds();
        break;
    case Phase::waiting_for_frame:
        // Each event is handed over as it comes, while update, drawing and presenting keep to
        // the clock's grid.
        if (_handle_waiting_events()) return !(_ended = true);
        if (!_clock.frame_due(early_ms)) return true;
        break;
    case Phase::resting:
        // Woken by an event or by the end of the rest: a new grid, and a frame at once.
        _clock.restart_grid();
        break;
    }

    if (_handle_waiting_events()) return !(_ended = true);
    const double now = _clock.seconds();
    // A rest until a screen's wake-up, ended by the clock, is part of its animation: the update
    // is told the time it really took. One ended by input starts things moving anew.
    if (_rest_for_wake && _events.empty()) _first_since_rest = false;
    _rest_for_wake = false;
    _stack.set_frame_seconds(_first_since_rest ? _clock.period_seconds() : now - _last_update);
    _stack.set_seconds(now);
    _last_update = now;
    _first_since_rest = false;
    // An idle stack's update changes nothing and its drawing draws the same picture until an
    // event comes, so once drawn after the last event, and still on the surface as shown, it
    // is not drawn again: screens stacked over one another rest too, though each drawing
    // changes the surface under the others. A screen's wake-up time, once reached, is an event
    // of its own.
    const bool due = _wake && now >= *_wake;
    const bool unchanged = _stack.idle() && !_events_since_drawn && !due;
    _stack.update();
    if (_over()) return !(_ended = true);
    gfx::Surface& surface = _platform.surface();
    if (!(unchanged && _shown == surface.version() && !_platform.display_wants_present())) {
        _stack.draw(surface);
        _events_since_drawn = false;
    }
    if (_over()) return !(_ended = true);
    // When the screens, as they now are, want to be drawn next.
    _wake = _stack.wake_at();
    _phase = Phase::waiting_for_frame;
    // A still picture is not sent to the display again: presenting costs the display
    // server as much as the program, sixty times a second.
    if (_shown != surface.version() || _platform.display_wants_present()) {
        // Only what changed goes to the display, when the drawing said what that was.
        if (surface.changes_known() && !_platform.display_wants_present())
            _platform.present_areas(surface.changed_areas());
        else
            _platform.present();
        surface.changes_shown();
        _shown = surface.version();
    } else if (_stack.idle()) {
        // Nothing will change before something comes, or before the earliest time a screen
        // asked to be woken at: sleep until then, and run a frame at once. The last present
        // was at least a frame ago, so none comes early. A wake-up already due is the next
        // frame's, on the grid.
        // To the microsecond first, so that a time a screen worked out in tenths lands on its
        // millisecond and not one after.
        const double left_ms = _wake ? std::round((*_wake - _clock.seconds()) * 1e6) / 1000.0 : double(IDLE_WAKE_MS);
        if (left_ms > 0) {
            _rest_ms = std::uint32_t(std::min(std::ceil(left_ms), double(IDLE_WAKE_MS)));
            _phase = Phase::resting;
            _first_since_rest = true;
            _rest_for_wake = _wake.has_value();
        }
    }
    return true;
}

std::uint32_t FrameLoop::wait_ms() const {
    switch (_phase) {
    case Phase::starting: return 0;
    case Phase::resting: return _rest_ms;
    case Phase::waiting_for_frame: break;
    }
    return _clock.ms_to_deadline();
}

void FrameLoop::wait() const {
    if (_phase == Phase::starting || _ended) return;
    // Resting: until an event comes, at most the rest's length. Otherwise until the deadline,
    // or an event before it; step() then hands it over and waits again for the rest.
    const std::uint32_t ms = wait_ms();
    if (_phase == Phase::resting || ms > 0) _clock.wait(ms);
}

int run_frame_loop(StateManager& stack, gfx::FrameClock& clock, FramePlatform& platform) {
    FrameLoop loop(stack, clock, platform);
    while (loop.step()) loop.wait();
    return stack.exit_status();
}

namespace {

// The loop that owns the window's clock and platform.
class WindowFrameLoop final : public FrameLoop {
public:
    WindowFrameLoop(StateManager& stack, int fps)
        : WindowFrameLoop(stack, std::make_unique<gfx::FrameClock>(fps, gfx::clock_woken_by_input()),
                          std::make_unique<WindowPlatform>()) {}

private:
    WindowFrameLoop(StateManager& stack, std::unique_ptr<gfx::FrameClock> clock, std::unique_ptr<WindowPlatform> window)
        : FrameLoop(stack, *clock, *window), _own_clock(std::move(clock)), _own_window(std::move(window)) {}
    std::unique_ptr<gfx::FrameClock> _own_clock;
    std::unique_ptr<WindowPlatform> _own_window;
};

}  // namespace

std::unique_ptr<FrameLoop> window_frame_loop(StateManager& stack, int fps) {
    return std::make_unique<WindowFrameLoop>(stack, fps);
}

int run_frame_loop(StateManager& stack, int fps) {
    const std::unique_ptr<FrameLoop> loop = window_frame_loop(stack, fps);
    while (loop->step()) loop->wait();
    return stack.exit_status();
}

}  // namespace states
