/** @file The game's last save, for a game that ends with no screen having quit. */
#pragma once

#include <string>

#include "tarvelune/launch/run_game.hpp"
#include "tarvelune/states/state_manager.hpp"

namespace launch::internal {

/// The game's GameHooks::last_save, handed the bottom screen of the stack, where a game keeps
/// its board: the screen first_screen returned may be a title over it, taken off and freed
/// since. With no screen left there is nothing to save.
class LastSave {
public:
    LastSave(const GameSettings& settings, const GameHooks& hooks, states::StateManager& stack)
        : _settings(settings), _hooks(hooks), _stack(stack) {}

    /// Whether there is one to make: the game gave one, and a screen is left to hand it.
    bool wanted() const { return _hooks.last_save && _stack.bottom() != nullptr; }

    /// Makes it, when wanted(); whether it landed. A failure it throws is said in one line.
    bool make() const;

    /// Makes it, for the line of a game ended by a failure: "; the game was saved", "; the game
    /// could not be saved", or nothing when none is wanted.
    std::string made_for_the_line() const;

private:
    const GameSettings& _settings;
    const GameHooks& _hooks;
    states::StateManager& _stack;
};

}  // namespace launch::internal
