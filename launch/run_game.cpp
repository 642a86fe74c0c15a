// A game from start to end, in named phases: the process readied, the settings checked, the
// save's lock taken, the window opened, the first screen built, the frame loop, the last save.
// Each phase that fails has said why in one line, and the game ends with status 1.
#include "tarvelune/launch/run_game.hpp"

#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "tarvelune/core/save_lock.hpp"
#include "tarvelune/graphics/platform.hpp"
#include "tarvelune/graphics/process.hpp"
#include "tarvelune/system/environment.hpp"
#include "internal/display_deadline.hpp"
#include "internal/failure_line.hpp"
#include "internal/frame_loop_phase.hpp"
#include "internal/last_save.hpp"

namespace launch {
namespace {

using internal::say;

// Before anything opens a file: a closed standard stream must not be taken by one. `DEBUG` set to
// anything but the empty string lets the graphics layer greet.
bool process_readied(const GameSettings& settings) {
    try {
        gfx::prepare_process();
    } catch (const std::system_error& error) {
        say(settings, error.what());
        return false;
    }
    gfx::set_greeting_allowed(!sys::environment("DEBUG").empty());
    return true;
}

// Settings no game can run with, found before anything is opened: SDL would open a window of no
// size or take a negative one for some size of its own, and a frame clock needs a rate. A window
// too large for SDL is SDL's to refuse.
bool settings_checked(const GameSettings& settings, const GameHooks& hooks) {
    std::string why;
    if (settings.width < 1 || settings.height < 1)
        why = "cannot open the window: its size must be at least 1 x 1 pixels, not " + std::to_string(settings.width) +
              " x " + std::to_string(settings.height);
    else if (settings.min_width < 0 || settings.min_height < 0)
        why = "cannot open the window: its least size cannot be negative, not " + std::to_string(settings.min_width) +
              " x " + std::to_string(settings.min_height);
    else if (settings.fps < 1)
        why = "cannot run at " + std::to_string(settings.fps) + " frames a second: fps must be at least 1";
    else if (!hooks.first_screen)
        why = "cannot start: the game gave no first_screen";
    if (!why.empty()) say(settings, why);
    return why.empty();
}

// Before the window and before any file: a second game on this save would write over the first
// one's. The lock is held until the process ends.
bool lock_taken(const GameSettings& settings, std::optional<core::SaveLock>& lock) {
    try {
        lock.emplace(settings.save_path, settings.title);  // a game turned away is told which holds it
    } catch (const core::SaveLockError& error) {
        say(settings, error.what());
        return false;
    }
    // Every save would fail there (a save that is itself a mount point): said once, before
    // anything is played that could not be kept.
    if (const std::optional<std::string> why = core::why_not_replaceable(settings.save_path)) {
        say(settings, settings.save_path.string() + ": " + *why);
        return false;
    }
    return true;
}

bool window_opened(const GameSettings& settings) {
    try {
        const internal::DisplayDeadline deadline(settings);
        gfx::start();
        gfx::open_window(settings.width, settings.height,
                         {.resizable = settings.resizable,
                          .min_width = settings.min_width,
                          .min_height = settings.min_height,
                          .fullscreen = settings.fullscreen});
        gfx::set_title(settings.title);
        return true;
    } catch (const gfx::Error& error) {
        say(settings, std::string("cannot open the window: ") + error.what());
    } catch (const std::bad_alloc&) {
        say(settings, "cannot open the window: out of memory");
    }
    return false;
}

// The game's first screen, which loads the save, pushed on the stack.
bool first_screen_built(const GameSettings& settings, const GameHooks& hooks, states::StateManager& stack,
                        core::SaveManager& save) {
    try {
        std::unique_ptr<states::State> screen = hooks.first_screen(stack, save);
        if (screen) {
            stack.push(std::move(screen));
            return true;
        }
        say(settings, "cannot start: the game's first_screen gave no screen");
    } catch (const core::LoadError& error) {
        // The game is not played over a save it could not read: that would overwrite it.
        say(settings, error.what());
    } catch (const std::bad_alloc&) {
        say(settings, settings.save_path.string() + ": cannot load: out of memory");
    } catch (const std::exception& error) {
        // Whatever else the game needs to start (its pictures, its fonts) and cannot have.
        say(settings, error.what());
    } catch (...) {
        say(settings, std::string("cannot start: ") + internal::NOT_AN_EXCEPTION);
    }
    return false;
}

// Shuts the graphics layer down on every way out once the window was asked for, after all that
// was made on it (the save manager, the screens) has gone: those are made after it, so go first.
class ShutDownAtTheEnd {
public:
    ShutDownAtTheEnd() = default;
    ~ShutDownAtTheEnd() { gfx::shut_down(); }
    ShutDownAtTheEnd(const ShutDownAtTheEnd&) = delete;
    ShutDownAtTheEnd& operator=(const ShutDownAtTheEnd&) = delete;
};

}  // namespace

int run_game(const GameSettings& settings, const GameHooks& hooks) {
    if (!process_readied(settings) || !settings_checked(settings, hooks)) return EXIT_FAILURE;
    std::optional<core::SaveLock> lock;
    if (!lock_taken(settings, lock)) return EXIT_FAILURE;

    const ShutDownAtTheEnd shut_down;
    if (!window_opened(settings)) return EXIT_FAILURE;

    core::SaveManager save(settings.save_path);
    save.game_name = settings.title;  // a conflicting copy says which game made it
    states::StateManager stack;
    if (!first_screen_built(settings, hooks, stack, save)) return EXIT_FAILURE;
    // Only now that the game surely runs, its window open and its save read: a start that fails
    // leaves every file as it found it.
    lock->remove_stale_temporaries();

    const internal::LastSave last_save(settings, hooks, stack);
    const internal::LoopEnd end = internal::run_the_frame_loop(settings, stack, last_save, lock);
    // Ended by a signal no screen quit on, or with no screen left: no screen saved on its way
    // out, so the last save does, and says the status.
    if (end.unasked && last_save.wanted() && !last_save.make()) return EXIT_FAILURE;
    return end.status;
}

}  // namespace launch
