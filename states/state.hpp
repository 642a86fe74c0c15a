/** @file The interface of a screen on the state stack. */
#pragma once

#include "tarvelune/graphics/event.hpp"
#include "tarvelune/graphics/surface.hpp"

namespace states {

class StateManager;

/// A screen. Every concrete screen provides all five operations; each also has a base version
/// that does nothing, which a screen may call from its own.
class State {
public:
    explicit State(StateManager& manager) : manager(manager) {}
    virtual ~State() = default;

    State(const State&) = delete;
    State& operator=(const State&) = delete;

    virtual void handle_event(const gfx::Event& event) = 0;
    virtual void update() = 0;
    virtual void draw(gfx::Surface& surface) = 0;
    virtual void on_enter() = 0;
    virtual void on_exit() = 0;

    StateManager& manager;  ///< the stack that holds this screen; not owned
};

}  // namespace states
