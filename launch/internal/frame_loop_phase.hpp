/** @file The game played: the frame loop, with ending signals and a lost display taken care of. */
#pragma once

#include <cstdlib>
#include <optional>

#include "tarvelune/core/save_lock.hpp"
#include "tarvelune/launch/run_game.hpp"
#include "tarvelune/states/state_manager.hpp"
#include "last_save.hpp"

namespace launch::internal {

/// How the frame loop ended.
struct LoopEnd {
    int status = EXIT_FAILURE;  ///< the status a screen quit with; 1 when the loop failed or could not run
    bool unasked = false;       ///< it ended with no screen asking to quit: a signal no screen quit on, or no screen left
};

/// Runs the frame loop on `stack` until a screen quits, the stack is empty or a screen or a hook
/// throws (said in one line, after `last_save`). Meanwhile the first ending signal is a close
/// request, and a lost display is said, makes `last_save`, lets `lock` go and ends the process.
/// When it returns the quit has begun: ending signals change nothing any more.
LoopEnd run_the_frame_loop(const GameSettings& settings, states::StateManager& stack, const LastSave& last_save,
                           std::optional<core::SaveLock>& lock);

}  // namespace launch::internal
