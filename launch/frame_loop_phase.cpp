#include "internal/frame_loop_phase.hpp"

#include <exception>
#include <new>
#include <string>
#include <system_error>

#include "tarvelune/graphics/display_loss.hpp"
#include "tarvelune/graphics/platform.hpp"
#include "tarvelune/graphics/process.hpp"
#include "internal/failure_line.hpp"

namespace launch::internal {

FrameLoopPhase::FrameLoopPhase(const GameSettings& settings, states::StateManager& stack, const LastSave& last_save,
                               std::optional<core::SaveLock>& lock)
    : _settings(settings), _stack(stack), _last_save(last_save), _lock(lock) {}

FrameLoopPhase::~FrameLoopPhase() { end(); }

bool FrameLoopPhase::begin() {
    gfx::on_display_lost([this](const std::string& what) {
        // A signal now must not push a close request: that would reach for the dead display
        // from another thread and end the process in the middle of this save. Nothing is
        // waited for: the process ends right after this save.
        gfx::ignore_ending_signals(false);
        say(_settings, what);
        _last_save.make();
        _lock.reset();  // its file goes too: the process ends without its destructors
    });
    try {
        gfx::close_on_ending_signal();
    } catch (const std::system_error& error) {
        say(_settings, error.what());
        _over = true;
        return false;
    }
    try {
        _loop = states::window_frame_loop(_stack, _settings.fps);
    } catch (const std::bad_alloc&) {
        _failed("ran out of memory");
        return false;
    }
    return true;
}

// The loop cannot go on: said, with what became of the game.
void FrameLoopPhase::_failed(const std::string& what) {
    gfx::ignore_ending_signals();
    say(_settings, what + _last_save.made_for_the_line());
    _end = {};
    _over = true;
}

bool FrameLoopPhase::step(std::uint32_t early_ms) {
    if (!_loop || _over) return false;
    try {
        if (_loop->step(early_ms)) return true;
        _end.status = _stack.exit_status();
        _end.unasked = !_stack.quit_requested();
    } catch (const gfx::Error& error) {
        // The window's surface could not be made: the frame loop cannot go on.
        _failed(std::string("cannot draw the window: ") + error.what());
    } catch (const std::bad_alloc&) {
        _failed("ran out of memory");
    } catch (const std::exception& error) {
        // Anything else a screen or a hook threw: the game cannot go on, and is saved first
        // when it can be.
        _failed(std::string("cannot go on: ") + error.what());
    } catch (...) {
        _failed(std::string("cannot go on: ") + NOT_AN_EXCEPTION);
    }
    _over = true;
    return false;
}

bool FrameLoopPhase::resting() const { return _loop && _loop->resting(); }

std::uint32_t FrameLoopPhase::wait_ms() const { return _loop ? _loop->wait_ms() : 0; }

void FrameLoopPhase::wait() const {
    if (_loop) _loop->wait();
}

LoopEnd FrameLoopPhase::end() {
    if (!_ended) {
        _ended = true;
        // The quit has begun: a signal now would only cut its save or shut-down short.
        gfx::ignore_ending_signals();
        gfx::on_display_lost({});
        _loop.reset();
    }
    return _end;
}

}  // namespace launch::internal
