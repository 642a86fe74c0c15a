#include "internal/frame_loop_phase.hpp"

#include <exception>
#include <new>
#include <string>
#include <system_error>

#include "tarvelune/graphics/display_loss.hpp"
#include "tarvelune/graphics/platform.hpp"
#include "tarvelune/graphics/process.hpp"
#include "tarvelune/states/frame_loop.hpp"
#include "internal/failure_line.hpp"

namespace launch::internal {

LoopEnd run_the_frame_loop(const GameSettings& settings, states::StateManager& stack, const LastSave& last_save,
                           std::optional<core::SaveLock>& lock) {
    gfx::on_display_lost([&](const std::string& what) {
        // A signal now must not push a close request: that would reach for the dead display
        // from another thread and end the process in the middle of this save. Nothing is
        // waited for: the process ends right after this save.
        gfx::ignore_ending_signals(false);
        say(settings, what);
        last_save.make();
        lock.reset();  // its file goes too: the process ends without its destructors
    });
    LoopEnd end;
    bool signals_handed = false;
    try {
        gfx::close_on_ending_signal();
        signals_handed = true;
    } catch (const std::system_error& error) {
        say(settings, error.what());
    }
    try {
        if (signals_handed) {
            end.status = states::run_frame_loop(stack, settings.fps);
            end.unasked = !stack.quit_requested();
        }
    } catch (const gfx::Error& error) {
        // The window's surface could not be made: the frame loop cannot go on.
        gfx::ignore_ending_signals();
        say(settings, std::string("cannot draw the window: ") + error.what() + last_save.made_for_the_line());
    } catch (const std::bad_alloc&) {
        gfx::ignore_ending_signals();
        say(settings, "ran out of memory" + last_save.made_for_the_line());
    } catch (const std::exception& error) {
        // Anything else a screen or a hook threw: the game cannot go on, and is saved first
        // when it can be.
        gfx::ignore_ending_signals();
        say(settings, std::string("cannot go on: ") + error.what() + last_save.made_for_the_line());
    } catch (...) {
        gfx::ignore_ending_signals();
        say(settings, std::string("cannot go on: ") + NOT_AN_EXCEPTION + last_save.made_for_the_line());
    }
    // The quit has begun: a signal now would only cut its save or shut-down short.
    gfx::ignore_ending_signals();
    gfx::on_display_lost({});
    return end;
}

}  // namespace launch::internal
