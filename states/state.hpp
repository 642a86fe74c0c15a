/** @file The interface of a screen on the state stack. */
#pragma once

#include <optional>

#include "tarvelune/graphics/event.hpp"
#include "tarvelune/graphics/surface.hpp"

namespace states {

class StateManager;

/// A screen. Every concrete screen provides all five operations; each also has a base version
/// that does nothing, which a screen may call from its own.
class State {
public:
    /// A screen of `manager`'s stack.
    explicit State(StateManager& manager) : manager(manager) {}
    virtual ~State() = default;

    State(const State&) = delete;
    State& operator=(const State&) = delete;

    virtual void handle_event(const gfx::Event& event) = 0;  ///< an event, while on top
    virtual void update() = 0;                    ///< once a frame, while on top
    virtual void draw(gfx::Surface& surface) = 0;  ///< once a frame, while on the stack
    virtual void on_enter() = 0;                  ///< it has become the top screen
    virtual void on_exit() = 0;                   ///< it is no longer the top screen

    /// Whether, until the next event comes, this screen's update would change nothing and its
    /// drawing would draw the same picture. When every screen on the stack says so, the frame
    /// loop sleeps until an event comes instead of waking for every frame. The base version
    /// says no, which is always safe.
    virtual bool idle() const { return false; }

    /// For an idle screen whose picture changes with time alone (a tile animation, a sprite's
    /// next frame): when it is next to be updated and drawn, on the clock of
    /// StateManager::seconds(). The frame loop then rests until the earliest time the screens
    /// ask for (or an event), and runs a frame at once, so an animated scene costs nothing between
    /// its frames. A time already past wakes the loop at its next frame. The base version asks
    /// for nothing: an idle screen sleeps until an event comes.
    virtual std::optional<double> wake_at() const { return std::nullopt; }

    StateManager& manager;  ///< the stack that holds this screen; not owned
};

}  // namespace states
