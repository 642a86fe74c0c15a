#include "tarvelune/launch/run_game.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "tarvelune/core/file_descriptor.hpp"
#include "tarvelune/core/save_lock.hpp"
#include "tarvelune/graphics/display_loss.hpp"
#include "tarvelune/graphics/platform.hpp"
#include "tarvelune/graphics/process.hpp"
#include "tarvelune/states/frame_loop.hpp"

namespace launch {
namespace {

void say(const GameSettings& settings, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", settings.name.c_str(), what.c_str());
}

// Settings no game can run with, found before anything is opened: SDL would open a window of no
// size or take a negative one for some size of its own, and a frame clock needs a rate. A window
// too large for SDL is SDL's to refuse.
std::optional<std::string> why_not_playable(const GameSettings& settings, const GameHooks& hooks) {
    if (settings.width < 1 || settings.height < 1)
        return "cannot open the window: its size must be at least 1 x 1 pixels, not " +
               std::to_string(settings.width) + " x " + std::to_string(settings.height);
    if (settings.fps < 1)
        return "cannot run at " + std::to_string(settings.fps) + " frames a second: fps must be at least 1";
    if (!hooks.first_screen) return "cannot start: the game gave no first_screen";
    return std::nullopt;
}

constexpr const char* NOT_AN_EXCEPTION = "the game threw a value that is not an exception";

// Ends the process with one line and status 1 if it is not dropped within DISPLAY_TIMEOUT.
// SDL and Xlib wait for the display without a limit, in places no signal can cut short (Xlib
// retries a read interrupted by one), so the wait is watched from a thread of its own. Nothing
// is loaded while it runs, so ending at once loses nothing.
class DisplayDeadline {
public:
    explicit DisplayDeadline(const GameSettings& settings) {
        const char* display = std::getenv("DISPLAY");
        const std::string shown = display != nullptr && *display != '\0' ? std::string(" ") + display : "";
        _line = settings.name + ": cannot open the window: the display" + shown + " did not answer within " +
                std::to_string(DISPLAY_TIMEOUT.count()) + " seconds\n";
        // Its own copy of stderr: the graphics layer may point descriptor 2 elsewhere for a
        // moment while it opens the display.
        _err.reset(::fcntl(2, F_DUPFD_CLOEXEC, 3));
        sigset_t all;
        sigset_t before;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &before);
        try {
            _thread = std::thread([this] { watch(); });
        } catch (const std::system_error&) {
            // Without a thread the open is not watched; it may still succeed.
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }

    ~DisplayDeadline() {
        {
            const std::lock_guard lock(_mutex);
            _done = true;
        }
        _changed.notify_one();
        if (_thread.joinable()) _thread.join();
    }

    DisplayDeadline(const DisplayDeadline&) = delete;
    DisplayDeadline& operator=(const DisplayDeadline&) = delete;

private:
    void watch() {
        std::unique_lock lock(_mutex);
        if (_changed.wait_for(lock, DISPLAY_TIMEOUT, [this] { return _done; })) return;
        if (_err) [[maybe_unused]] const ssize_t written = ::write(_err.get(), _line.data(), _line.size());
        // No exit handlers: they would wait on the display too.
        std::_Exit(EXIT_FAILURE);
    }

    std::string _line;
    core::FileDescriptor _err;
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _done = false;
    std::thread _thread;
};

}  // namespace

int run_game(const GameSettings& settings, const GameHooks& hooks) {
    // Before anything opens a file: a closed standard stream must not be taken by one.
    try {
        gfx::prepare_process();
    } catch (const std::system_error& error) {
        say(settings, error.what());
        return EXIT_FAILURE;
    }

    const char* debug = std::getenv("DEBUG");
    gfx::set_greeting_allowed(debug != nullptr && *debug != '\0');

    if (const std::optional<std::string> why = why_not_playable(settings, hooks)) {
        say(settings, *why);
        return EXIT_FAILURE;
    }

    // Before the window and before any file: a second game on this save would write over the
    // first one's. The lock is held until the process ends.
    std::optional<core::SaveLock> lock;
    try {
        lock.emplace(settings.save_path, settings.title);  // a game turned away is told which holds it
    } catch (const core::SaveLockError& error) {
        say(settings, error.what());
        return EXIT_FAILURE;
    }
    // Every save would fail there (a save that is itself a mount point): said once, before
    // anything is played that could not be kept.
    if (const std::optional<std::string> why = core::why_not_replaceable(settings.save_path)) {
        say(settings, settings.save_path.string() + ": " + *why);
        return EXIT_FAILURE;
    }

    try {
        const DisplayDeadline deadline(settings);
        gfx::start();
        gfx::open_window(settings.width, settings.height);
        gfx::set_title(settings.title);
    } catch (const gfx::Error& error) {
        say(settings, std::string("cannot open the window: ") + error.what());
        gfx::shut_down();
        return EXIT_FAILURE;
    } catch (const std::bad_alloc&) {
        say(settings, "cannot open the window: out of memory");
        gfx::shut_down();
        return EXIT_FAILURE;
    }

    int status = EXIT_FAILURE;
    {
        core::SaveManager save(settings.save_path);
        save.game_name = settings.title;  // a conflicting copy says which game made it
        states::StateManager stack;
        bool started = false;
        try {
            std::unique_ptr<states::State> screen = hooks.first_screen(stack, save);
            if (screen) {
                stack.push(std::move(screen));
                started = true;
            } else {
                say(settings, "cannot start: the game's first_screen gave no screen");
            }
        } catch (const core::LoadError& error) {
            // The game is not played over a save it could not read: that would overwrite it.
            say(settings, error.what());
        } catch (const std::bad_alloc&) {
            say(settings, settings.save_path.string() + ": cannot load: out of memory");
        } catch (const std::exception& error) {
            // Whatever else the game needs to start (its pictures, its fonts) and cannot have.
            say(settings, error.what());
        } catch (...) {
            say(settings, std::string("cannot start: ") + NOT_AN_EXCEPTION);
        }

        if (started) {
            // Only now that the game surely runs, its window open and its save read: a start
            // that fails leaves every file as it found it.
            lock->remove_stale_temporaries();

            // The last save is handed the bottom screen, where a game keeps its board: the screen
            // first_screen returned may be a title over it, taken off and freed since. With no
            // screen left there is nothing to save.
            const auto has_last_save = [&] { return hooks.last_save && stack.bottom() != nullptr; };
            const auto last_save = [&] {
                try {
                    return has_last_save() && hooks.last_save(*stack.bottom());
                } catch (const std::exception& error) {
                    say(settings, std::string("the last save failed: ") + error.what());
                    return false;
                } catch (...) {
                    say(settings, std::string("the last save failed: ") + NOT_AN_EXCEPTION);
                    return false;
                }
            };
            // What the frame loop's end by failure did about the game, for its line.
            const auto saved_or_not = [&] {
                if (!has_last_save()) return std::string();
                return std::string(last_save() ? "; the game was saved" : "; the game could not be saved");
            };
            gfx::on_display_lost([&](const std::string& what) {
                // A signal now must not push a close request: that would reach for the dead
                // display from another thread and end the process in the middle of this save.
                // Nothing is waited for: the process ends right after this save.
                gfx::ignore_ending_signals(false);
                say(settings, what);
                last_save();
                lock.reset();  // its file goes too: the process ends without its destructors
            });
            bool signals_handed = false;
            bool ended_unasked = false;  // the frame loop ended with no screen asking to quit
            try {
                gfx::close_on_ending_signal();
                signals_handed = true;
            } catch (const std::system_error& error) {
                say(settings, error.what());
            }
            try {
                if (signals_handed) {
                    status = states::run_frame_loop(stack, settings.fps);
                    ended_unasked = !stack.quit_requested();
                }
            } catch (const gfx::Error& error) {
                // The window's surface could not be made: the frame loop cannot go on.
                gfx::ignore_ending_signals();
                say(settings, std::string("cannot draw the window: ") + error.what() + saved_or_not());
            } catch (const std::bad_alloc&) {
                gfx::ignore_ending_signals();
                say(settings, "ran out of memory" + saved_or_not());
            } catch (const std::exception& error) {
                // Anything else a screen or a hook threw: the game cannot go on, and is saved
                // first when it can be.
                gfx::ignore_ending_signals();
                say(settings, std::string("cannot go on: ") + error.what() + saved_or_not());
            } catch (...) {
                gfx::ignore_ending_signals();
                say(settings, std::string("cannot go on: ") + NOT_AN_EXCEPTION + saved_or_not());
            }
            // The quit has begun: a signal now would only cut its save or shut-down short.
            gfx::ignore_ending_signals();
            gfx::on_display_lost({});
            // Ended by a signal no screen quit on, or with no screen left: no screen saved on
            // its way out, so the last save does, and says the status.
            if (ended_unasked && has_last_save() && !last_save()) status = EXIT_FAILURE;
        }
    }
    gfx::shut_down();
    return status;
}

}  // namespace launch
