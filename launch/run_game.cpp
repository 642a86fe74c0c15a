// A game from start to end, in named phases: the process readied, the settings checked, the
// save's lock taken, the window opened, the first screen built, the frame loop, the last save.
// Each phase that fails has said why in one line, and the game ends with status 1. GameRun goes
// through them in steps, for whoever drives it (internal/platform.hpp): the desktop waits in
// place between the frame loop's steps, a web page's main loop steps it.
#include "tarvelune/launch/run_game.hpp"

#include <cstdlib>
#include <exception>
#include <memory>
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
#include "internal/platform.hpp"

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

}  // namespace

struct GameRun::Parts {
    GameSettings settings;
    GameHooks hooks;
    std::optional<core::SaveLock> lock;
    std::optional<core::SaveManager> save;
    std::optional<states::StateManager> stack;
    std::optional<internal::LastSave> last_save;
    std::optional<internal::FrameLoopPhase> loop;
    bool window_asked = false;  ///< the graphics layer is shut down at the end, opened or not
    bool playing = false;       ///< the frame loop runs
    bool finished = false;
    int status = EXIT_FAILURE;
};

GameRun::GameRun(GameSettings settings, GameHooks hooks) : _parts(std::make_unique<Parts>()) {
    _parts->settings = std::move(settings);
    _parts->hooks = std::move(hooks);
}

GameRun::~GameRun() {
    if (_parts && !_parts->finished) finish();
}

const GameSettings& GameRun::settings() const { return _parts->settings; }

bool GameRun::start() {
    Parts& run = *_parts;
    const GameSettings& settings = run.settings;
    if (!process_readied(settings) || !settings_checked(settings, run.hooks)) return false;
    if (!lock_taken(settings, run.lock)) return false;

    run.window_asked = true;
    if (!window_opened(settings)) return false;

    core::SaveManager& save = run.save.emplace(settings.save_path);
    save.game_name = settings.title;  // a conflicting copy says which game made it
    internal::keep_saves(save);
    states::StateManager& stack = run.stack.emplace();
    if (!first_screen_built(settings, run.hooks, stack, save)) return false;
    // Only now that the game surely runs, its window open and its save read: a start that fails
    // leaves every file as it found it.
    run.lock->remove_stale_temporaries();

    const internal::LastSave& last_save = run.last_save.emplace(settings, run.hooks, stack);
    run.playing = run.loop.emplace(settings, stack, last_save, run.lock).begin();
    return run.playing;
}

bool GameRun::step(std::uint32_t early_ms) { return _parts->playing && _parts->loop->step(early_ms); }

bool GameRun::resting() const { return _parts->playing && _parts->loop->resting(); }

std::uint32_t GameRun::wait_ms() const { return _parts->playing ? _parts->loop->wait_ms() : 0; }

void GameRun::wait() const {
    if (_parts->playing) _parts->loop->wait();
}

bool GameRun::save_now() { return _parts->playing && !_parts->finished && _parts->last_save->make(); }

int GameRun::finish() {
    Parts& run = *_parts;
    if (run.finished) return run.status;
    run.finished = true;
    if (run.loop) {
        const internal::LoopEnd end = run.loop->end();
        run.status = end.status;
        // Ended by a signal no screen quit on, or with no screen left: no screen saved on its
        // way out, so the last save does, and says the status.
        if (end.unasked && run.last_save->wanted() && !run.last_save->make()) run.status = EXIT_FAILURE;
    }
    // What was made on the window (the screens, the save manager) goes before the graphics
    // layer is shut down.
    run.loop.reset();
    run.last_save.reset();
    run.stack.reset();
    run.save.reset();
    if (run.window_asked) gfx::shut_down();
    return run.status;
}

int run_game(const GameSettings& settings, const GameHooks& hooks) {
    return internal::drive(std::make_unique<GameRun>(settings, hooks));
}

}  // namespace launch
