#include "tarvelune/states/state.hpp"

namespace states {

// The do-nothing base versions of the pure operations.
void State::handle_event(const gfx::Event&) {}
void State::update() {}
void State::draw(gfx::Surface&) {}
void State::on_enter() {}
void State::on_exit() {}

}  // namespace states
