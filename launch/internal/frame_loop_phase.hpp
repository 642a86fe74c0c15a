/** @file The game played: the frame loop, with ending signals and a lost display taken care of. */
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

#include "tarvelune/core/save_lock.hpp"
#include "tarvelune/launch/run_game.hpp"
#include "tarvelune/states/frame_loop.hpp"
#include "tarvelune/states/state_manager.hpp"
#include "last_save.hpp"

namespace launch::internal {

/// How the frame loop ended.
struct LoopEnd {
    int status = EXIT_FAILURE;  ///< the status a screen quit with; 1 when the loop failed or could not run
    bool unasked = false;       ///< it ended with no screen asking to quit: a signal no screen quit on, or no screen left
};

/// The frame loop on `stack`, one step at a time, until a screen quits, the stack is empty or a
/// screen or a hook throws (said in one line, after `last_save`). While it runs the first
/// ending signal is a close request, and a lost display is said, makes `last_save`, lets `lock`
/// go and ends the process.
class FrameLoopPhase {
public:
    FrameLoopPhase(const GameSettings& settings, states::StateManager& stack, const LastSave& last_save,
                   std::optional<core::SaveLock>& lock);
    /// end(), if it was not called.
    ~FrameLoopPhase();
    FrameLoopPhase(const FrameLoopPhase&) = delete;
    FrameLoopPhase& operator=(const FrameLoopPhase&) = delete;

    /// Takes the ending signals and the display's loss over; false when the loop cannot run,
    /// which is said in one line.
    bool begin();
    /// One step of the loop (states::FrameLoop::step()); false once it is over.
    bool step(std::uint32_t early_ms);
    /// As states::FrameLoop's, once begun.
    bool resting() const;
    std::uint32_t wait_ms() const;
    void wait() const;
    /// The quit has begun: ending signals change nothing any more. Says how the loop ended.
    LoopEnd end();

private:
    void _failed(const std::string& what);

    const GameSettings& _settings;
    states::StateManager& _stack;
    const LastSave& _last_save;
    std::optional<core::SaveLock>& _lock;
    std::unique_ptr<states::FrameLoop> _loop;
    LoopEnd _end;
    bool _over = false;
    bool _ended = false;
};

}  // namespace launch::internal
