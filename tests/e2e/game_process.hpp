/** @file The game binary run as a child process, in a scratch directory, with its output captured. */
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include "tests/e2e/scratch_dir.hpp"

namespace e2e {

struct GameOptions {
    /// DEBUG's value in the game's environment; unset when empty-handed.
    std::optional<std::string> debug;
    /// Run as the unprivileged user nobody (when the tests run as root, which ignores file
    /// permissions), so that a read-only directory really is read-only to the game.
    bool unprivileged = false;
    /// Start the game with DISPLAY unset, as on a machine without a display.
    bool no_display = false;
};

/// How a process ended: its exit status, or the signal that killed it.
struct Ending {
    bool signalled = false;
    int value = 0;

    static Ending exited(int status) { return {false, status}; }

    friend bool operator==(const Ending&, const Ending&) = default;
};

std::ostream& operator<<(std::ostream& out, const Ending& ending);

class GameProcess {
public:
    /// Starts the game with its working directory `dir.work()`; its stdout and stderr go to files
    /// in `dir.root()`. Throws std::runtime_error when it cannot be started.
    GameProcess(const ScratchDir& dir, const GameOptions& options);
    /// Kills the game if it is still running.
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    pid_t pid() const { return _pid; }

    /// Waits for the game to end, for at most `timeout`; past it the game is killed and
    /// nothing is returned.
    std::optional<Ending> wait_for_exit(std::chrono::milliseconds timeout);

    /// Whether the game is still running (it has not been seen to end).
    bool running();

    /// All the game has written so far.
    std::string out() const;
    std::string err() const;

private:
    pid_t _pid = -1;
    std::optional<Ending> _ending;
    std::filesystem::path _out;
    std::filesystem::path _err;
};

}  // namespace e2e
