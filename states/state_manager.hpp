/** @file The stack of screens: input and updates go to the top, drawing to all, bottom first. */
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "tarvelune/graphics/event.hpp"
#include "tarvelune/graphics/surface.hpp"
#include "tarvelune/states/state.hpp"

namespace states {

/// Owns its screens. Changes take effect at once, handlers included: a screen may push, pop or
/// switch from inside its own handle_event. A screen taken off is destroyed only once no handler
/// is running, so the handler that removed it can still touch its own members. A null screen is
/// never taken: push() and switch_to() throw std::invalid_argument for one, changing nothing.
class StateManager {
public:
    StateManager() = default;
    StateManager(const StateManager&) = delete;
    StateManager& operator=(const StateManager&) = delete;
    ~StateManager();

    /// The top screen, or nullptr when the stack is empty.
    State* current() const;

    /// The bottom screen, the one every other covers (where a game keeps its board beneath a
    /// title or a pause screen), or nullptr when the stack is empty.
    State* bottom() const;

    /// Covers the current screen (its on_exit), puts `state` on top and calls its on_enter.
    void push(std::unique_ptr<State> state);

    /// Takes the top screen off (its on_exit) and uncovers the next (its on_enter).
    /// Nothing on an empty stack.
    void pop();

    /// Replaces the top screen by `state`: the old top's on_exit, then the new one's on_enter;
    /// the screen below gets no call. On an empty stack, a push without on_exit.
    /// (`switch` is a keyword in C++.)
    void switch_to(std::unique_ptr<State> state);

    /// Gives the top screen the event.
    void handle_event(const gfx::Event& event);
    /// Updates the top screen.
    void update();

    /// Whether every screen on the stack is idle (see State::idle); false when it is empty.
    bool idle() const;

    /// The earliest time the screens on the stack ask to be woken at (State::wake_at), on the
    /// clock of seconds(); none when no screen asks.
    std::optional<double> wake_at() const;
    /// Draws every screen, bottom first, so a screen on top paints over the ones it covers.
    void draw(gfx::Surface& surface);

    /// The time, in seconds, from the previous update to the one running now, as the frame loop
    /// measured it: a screen's update may move things by speed × frame_seconds(). A stretch in
    /// which the loop rested (every screen idle) counts as one frame's time, since nothing
    /// moved then and whatever input ended it starts things moving now; but a rest until the
    /// time a screen asked to be woken at (State::wake_at), which that time ended, counts as
    /// the time it took, since the screen's animation ran on. 1/60 until a frame loop sets it.
    double frame_seconds() const { return _frame_seconds; }

    /// Sets what frame_seconds() gives; the frame loop calls it before each update.
    void set_frame_seconds(double seconds) { _frame_seconds = seconds; }

    /// The frame loop's clock when this frame began, in seconds from a fixed moment: what a
    /// screen runs its animations by (a tile animation at (seconds() - start) × 1000 ms) and
    /// gives its wake-up times on. 0 until a frame loop sets it.
    double seconds() const { return _seconds; }

    /// Sets what seconds() gives; the frame loop calls it before each update.
    void set_seconds(double seconds) { _seconds = seconds; }

    /// Asks for the program to end with `status`: the frame loop returns it as soon as the
    /// handler that asked has returned, before anything else of the frame (the events after
    /// this one, the update, the drawing) happens. A later request does not replace the first.
    void quit(int status);

    /// Whether a screen has called quit().
    bool quit_requested() const { return _exit_status.has_value(); }

    /// The status given to quit(); 0 while nobody has asked.
    int exit_status() const { return _exit_status.value_or(0); }

private:
    /// Marks a handler as running for its lifetime; the last one out frees the screens taken off.
    class Dispatch;

    std::unique_ptr<State> _take_top();
    void _retire(std::unique_ptr<State> state);

    std::vector<std::unique_ptr<State>> _stack;    ///< bottom first, top last
    std::vector<std::unique_ptr<State>> _retired;  ///< taken off while a handler was running
    int _running = 0;                              ///< handlers running now
    std::optional<int> _exit_status;               ///< set by the first quit()
    double _frame_seconds = 1.0 / 60;              ///< see frame_seconds()
    double _seconds = 0.0;                         ///< see seconds()
};

}  // namespace states
