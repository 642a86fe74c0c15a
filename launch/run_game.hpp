/** @file One call that starts a game on the engine, runs it and ends it: the whole of a game's main(). */
#pragma once

#include <chrono>
#include <cstdint>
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

/// What a game is called and what it opens. A width, a height or an fps below 1 is refused by
/// run_game() in one line, before anything is opened.
struct GameSettings {
    std::string name;                  ///< the game's name in its messages: "<name>: ..." on stderr
    std::string title;                 ///< the window's title
    int width = 0;                     ///< the window's width in pixels, at least 1
    int height = 0;                    ///< the window's height in pixels, at least 1
    int fps = 60;                      ///< the frame-rate cap, frames per second, at least 1
    /// Whether the player may resize the window, and the least size it may be made, and whether
    /// it opens full screen (gfx::WindowOptions). A window of a fixed size may still be given
    /// another by the window manager; either way screens get a window_resized event.
    bool resizable = false;
    int min_width = 0;   ///< for a resizable window; 0: no least
    int min_height = 0;  ///< for a resizable window; 0: no least
    bool fullscreen = false;  ///< opens full screen; gfx::set_fullscreen() toggles it in play
    /// The save file, relative to the working directory or not. A game that gives none plays the
    /// engine's default save, "data/historique.json", as core::SaveManager does.
    std::filesystem::path save_path = "data/historique.json";
};

/// What run_game() asks of the game itself.
struct GameHooks {
    /// Builds the first screen on `stack`, loading what it needs through `save` (which it may
    /// also give codecs for its own keys). May throw core::LoadError for a save it cannot use,
    /// or any std::exception for anything else it cannot start without (gfx::AssetError for
    /// a picture or a font): the game then ends with status 1 and that one line, having written
    /// nothing; so it does for a null screen, and for a thrown value that is not an exception.
    /// It may push screens of its own beneath the one it returns.
    std::function<std::unique_ptr<states::State>(states::StateManager& stack, core::SaveManager& save)>
        first_screen;

    /// The last save, for a game that ends without a screen having quit: the display went away,
    /// the window can no longer be drawn, a screen threw, or an ending signal came that no
    /// screen quit on. Given the screen at the bottom of the stack, where a game keeps its board:
    /// the one first_screen returned, or the one it pushed beneath (a title over the board may
    /// have been taken off and freed since); a game whose bottom screen can be of more than one
    /// kind tells them apart itself. Not called when no screen is left. Saves and waits for the
    /// save to land, and returns whether it did (a failure is the game's to report). It may run
    /// on another thread than the frame loop's, which has stopped by then, and must not touch
    /// the window. Empty: nothing is saved then.
    std::function<bool(states::State& bottom_screen)> last_save;
};

/// run_game() in steps, for a driver that must give control back between frames (a web page's
/// main loop, which the browser calls once a frame): start(), then step() until it returns
/// false, with wait() in between where the driver can wait in place, then finish(). run_game()
/// is exactly that.
class GameRun {
public:
    /// A game with these settings and hooks, not started yet.
    GameRun(GameSettings settings, GameHooks hooks);
    /// The settings it was given.
    const GameSettings& settings() const;
    /// finish(), if it was not called.
    ~GameRun();
    GameRun(const GameRun&) = delete;
    GameRun& operator=(const GameRun&) = delete;

    /// Steps 1 to 4 of run_game(): true when the game runs; false when it cannot start, which
    /// is said in one line (finish() then gives status 1).
    bool start();
    /// Does what is due now, without waiting (states::FrameLoop::step()); false once the game
    /// is over, by a quit, by no screen being left, or by a failure, said in one line.
    /// `early_ms`: a frame whose deadline lies less than this ahead is run now.
    bool step(std::uint32_t early_ms = 0);
    /// Whether the game rests (states::FrameLoop::resting()): nothing needs a step until an
    /// event comes, or wait_ms() passes.
    bool resting() const;
    /// How long step() has nothing to do unless an event comes, in milliseconds.
    std::uint32_t wait_ms() const;
    /// Waits in place until the next step is due, or an event comes.
    void wait() const;
    /// Runs the game's last_save now, while it plays on (a web page about to be hidden or left
    /// saves so); true when it saved. False when there is no last_save or nothing to save.
    bool save_now();
    /// Ends the game as run_game() does after its frame loop (the last save where no screen
    /// quit, the window closed) and returns the exit status. Harmless when called twice.
    int finish();

private:
    struct Parts;
    std::unique_ptr<Parts> _parts;
};

/// Runs a game from start to end and returns the process's exit status; a game's main() is
/// `return launch::run_game(settings, hooks);`. In order:
/// 1. readies the process (gfx::prepare_process()); `DEBUG` set to anything but the empty
///    string lets the graphics layer print its greeting on stdout;
/// 2. takes the save's lock (core::SaveLock): a second game on the same save is turned away;
/// 3. opens the window, giving up after DISPLAY_TIMEOUT when the display does not answer;
/// 4. builds the first screen and pushes it on a new stack;
/// 5. runs the frame loop until a screen calls states::StateManager::quit(), and returns the
///    status it gave; a stack left with no screen ends the game with status 0. From step 5 on,
///    the first signal that asks the process to end (SIGTERM, SIGHUP, Ctrl+C and the others of
///    gfx::ending_signals()) comes to the top screen as a close request, as the window's close
///    button does, and later ones change nothing; a screen that does not quit on it is ended
///    all the same, after the game's last_save (status 0, or 1 when that save failed). Before
///    step 5 such a signal ends the game at once, since nothing is played yet.
///
/// A lost display (its connection broken, or the window destroyed by another program) is said
/// in one line, the game's last_save runs and the process ends with status 1
/// (gfx::on_display_lost()). Every failure that stops the game is said in one line on stderr,
/// "<name>: <what happened>", and makes the status 1: settings no window or frame loop can have,
/// no lock, no window, a save that cannot be loaded, a window that can no longer be drawn,
/// anything a screen or a hook throws (after the last save). Nothing else is written on stdout
/// or stderr.
int run_game(const GameSettings& settings, const GameHooks& hooks);

}  // namespace launch
