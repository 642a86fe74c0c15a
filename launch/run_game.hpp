/** @file One call that starts a game on the engine, runs it and ends it: the whole of a game's main(). */
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "tarvelune/core/persistence.hpp"
#include "tarvelune/states/state.hpp"
#include "tarvelune/states/state_manager.hpp"

/// The engine's start-up call, above every other part.
namespace launch {

/// How long opening the display and the window may take before the game gives up: a display
/// that does not answer (its server stopped or hung) would otherwise hold the game, and the lock
/// on its save, for good.
inline constexpr std::chrono::seconds DISPLAY_TIMEOUT{10};

/// What a game is called and what it opens.
struct GameSettings {
    std::string name;                  ///< the game's name in its messages: "<name>: ..." on stderr
    std::string title;                 ///< the window's title
    int width = 0;                     ///< the window's width in pixels
    int height = 0;                    ///< the window's height in pixels
    int fps = 60;                      ///< the frame-rate cap, frames per second
    std::filesystem::path save_path;   ///< the save file, relative to the working directory or not
};

/// What run_game() asks of the game itself.
struct GameHooks {
    /// Builds the first screen on `stack`, loading what it needs through `save` (which it may
    /// also give codecs for its own keys). May throw core::LoadError for a save it cannot use,
    /// or any std::exception for anything else it cannot start without (gfx::AssetError for
    /// a picture or a font): the game then ends with status 1 and that one line, having written
    /// nothing. It may push screens of its own beneath the one it returns.
    std::function<std::unique_ptr<states::State>(states::StateManager& stack, core::SaveManager& save)>
        first_screen;

    /// The last save, for a process that must end now without going back to its frame loop: the
    /// display went away, or the window can no longer be drawn. Given the screen first_screen
    /// built; saves and waits for the save to land, and returns whether it did (a failure is the
    /// game's to report). It may run on another thread than the frame loop's, which has stopped
    /// by then, and must not touch the window. Empty: nothing is saved then.
    std::function<bool(states::State& first_screen)> last_save;
};

/// Runs a game from start to end and returns the process's exit status; a game's main() is
/// `return launch::run_game(settings, hooks);`. In order:
/// 1. readies the process (gfx::prepare_process()); `DEBUG` set to anything but the empty
///    string lets the graphics layer print its greeting on stdout;
/// 2. takes the save's lock (core::SaveLock): a second game on the same save is turned away;
/// 3. opens the window, giving up after DISPLAY_TIMEOUT when the display does not answer;
/// 4. builds the first screen and pushes it on a new stack;
/// 5. runs the frame loop until a screen calls states::StateManager::quit(), and returns the
///    status it gave. From step 5 on, the first signal that asks the process to end (SIGTERM,
///    SIGHUP, Ctrl+C and the others of gfx::ending_signals()) comes to the top screen as a close
///    request, as the window's close button does, and later ones change nothing; before it
///    such a signal ends the game at once, since nothing is played yet.
///
/// A lost display is said in one line, the game's last_save runs and the process ends with
/// status 1 (gfx::on_display_lost()). Every failure that stops the game is said in one line on
/// stderr, "<name>: <what happened>", and makes the status 1: no lock, no window, a save that
/// cannot be loaded, a window that can no longer be drawn (after the last save). Nothing else is
/// written on stdout or stderr.
int run_game(const GameSettings& settings, const GameHooks& hooks);

}  // namespace launch
