/** @file The frame loop: events, update, drawing and presenting, paced by a frame clock, until a screen quits. */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "tarvelune/graphics/event.hpp"
#include "tarvelune/graphics/frame_clock.hpp"
#include "tarvelune/graphics/rect.hpp"
#include "tarvelune/graphics/surface.hpp"
#include "tarvelune/states/state_manager.hpp"

namespace states {

/// What the frame loop needs of the window. The graphics layer is the real one (see
/// run_frame_loop(StateManager&, int)); a test can give its own.
class FramePlatform {
public:
    virtual ~FramePlatform() = default;

    /// Replaces `out` with every event queued since the last call, oldest first.
    virtual void take_events(std::vector<gfx::Event>& out) = 0;
    /// The surface to draw this frame on.
    virtual gfx::Surface& surface() = 0;
    /// Whether the display needs the picture shown again though nothing was drawn on it.
    virtual bool display_wants_present() = 0;
    /// Shows the surface on the screen.
    virtual void present() = 0;
    /// Whether the process was asked to end (an ending signal came, see gfx::ending_signal_came()):
    /// a close request then ends the loop even when no screen quits on it. The base version says
    /// no.
    virtual bool ending_asked() { return false; }
    /// Shows only these parts of the surface, the rest of the screen keeping what it showed.
    /// The base version shows the whole surface, which is always right.
    virtual void present_areas(std::span<const gfx::Rect> areas) {
        (void)areas;
        present();
    }
};

/// The frame loop one step at a time, for whoever drives it: run_frame_loop() steps it and
/// waits in between, a web page's main loop steps it whenever the browser gives it a turn. The
/// frames are the same either way (see run_frame_loop()).
class FrameLoop {
public:
    /// A loop over `stack` on `clock` and `platform`, which must outlive it.
    FrameLoop(StateManager& stack, gfx::FrameClock& clock, FramePlatform& platform);
    virtual ~FrameLoop() = default;
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    /// Does what is due now, without waiting: hands every waiting event to the stack, and runs
    /// a frame when its deadline has come (or lies less than `early_ms` ahead), or when a rest
    /// has ended (an event came, or the time resting() gave passed). False once the loop is over
    /// (a screen quit, none is left, or a close request came with the process asked to end);
    /// the stack then says how.
    bool step(std::uint32_t early_ms = 0);

    /// Whether the loop rests: every screen is idle and nothing changed, so nothing needs a
    /// step until an event comes, or wait_ms() passes (the loop still looks now and then).
    bool resting() const { return _phase == Phase::resting; }

    /// How long step() has nothing to do unless an event comes, in milliseconds: the time to
    /// the next frame's deadline, or the longest rest.
    std::uint32_t wait_ms() const;

    /// Waits as run_frame_loop() does between two steps: for the next frame's deadline, or
    /// resting, for an event; in both cases no longer than an event takes to come.
    void wait() const;

private:
    enum class Phase { starting, waiting_for_frame, resting };
    bool _handle_waiting_events();
    bool _over() const;

    StateManager& _stack;
    gfx::FrameClock& _clock;
    FramePlatform& _platform;
    Phase _phase = Phase::starting;
    bool _ended = false;
    std::vector<gfx::Event> _events;
    bool _events_since_drawn = true;  ///< any event handed over since the last drawing
    std::optional<std::uint64_t> _shown;  ///< the surface version last presented
    double _last_update = 0.0;
    bool _first_since_rest = true;  ///< the first update, or the first after a rest, is one frame on
    bool _rest_for_wake = false;    ///< the last rest was until a time a screen asked for
    std::optional<double> _wake;    ///< when the screens asked to be drawn next, at the last frame
    std::uint32_t _rest_ms = 0;     ///< how long the rest lasts at most, without an event
};

/// A FrameLoop on the graphics layer's window, at `fps` frames a second, the clock woken by
/// input. Needs gfx::start() and gfx::open_window().
std::unique_ptr<FrameLoop> window_frame_loop(StateManager& stack, int fps);

/// Runs frames until a screen calls `stack.quit()`, then returns the status it gave. It also ends
/// when no screen is left on the stack (from the start, or once a handler has taken the last one
/// off), and after a close request handed over while the platform says the process was asked to
/// end (FramePlatform::ending_asked()) that no screen quit on; it then returns 0, and
/// `stack.quit_requested()` tells these ends from a quit.
///
/// A frame hands every waiting event to the stack, oldest first, then updates it, draws it on
/// the platform's surface and presents the surface, but only when the drawing changed it or the
/// display asks for it: an idle game shows nothing again. When whoever drew said where
/// (gfx::Surface::note_changes), only those areas are presented. Before each update the loop
/// tells the stack the time since the last one (StateManager::frame_seconds). Then the loop
/// waits on `clock` for the next frame's deadline, handing each event to the stack as it comes,
/// so a key is handled when it arrives while update, drawing and presenting keep to the clock's
/// grid. The loop returns as soon as the handler that called quit(), or took the last screen
/// off, returns: the rest of that frame does not happen.
///
/// When every screen is idle (State::idle) and no event came since the stack was last drawn,
/// the stack is not drawn again while the surface still shows that drawing: a screen, and
/// screens stacked over one another, need no picture cache of their own to cost nothing. When a
/// frame presented nothing and every screen is idle, the loop sleeps until an event comes (or
/// at most a quarter of a second) and then runs a frame at once. A screen that asks to be woken
/// (State::wake_at) cuts the sleep short at that time, and its frame is then drawn though no
/// event came: an animated scene costs one frame for each picture it shows. Before each update
/// the stack is told the clock's time too (StateManager::seconds).
int run_frame_loop(StateManager& stack, gfx::FrameClock& clock, FramePlatform& platform);

/// The same on the graphics layer's window, at `fps` frames a second, the clock woken by input.
/// Needs gfx::start() and gfx::open_window().
int run_frame_loop(StateManager& stack, int fps);

}  // namespace states
