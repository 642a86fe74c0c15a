/** @file A game binary run as a child process, in a working folder of its own, with its output
 * captured: the player-level tests' game and the measuring tools' alike. */
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/files.hpp"

namespace support {

struct GameOptions {
    /// The binary to run, as a path (not looked up in PATH); it is its argv[0] too.
    std::filesystem::path program{};
    /// What follows the program's name on its command line.
    std::vector<std::string> arguments{};
    /// DEBUG's value in the game's environment; unset when empty-handed.
    std::optional<std::string> debug{};
    /// Run as the unprivileged user nobody (when the tests run as root, which ignores file
    /// permissions), so that a read-only directory really is read-only to the game.
    bool unprivileged = false;
    /// Start the game with DISPLAY unset, as on a machine without a display.
    bool no_display = false;
    /// Standard descriptors (0, 1, 2) the game starts with closed, as `tarvelune >&-` does.
    std::vector<int> closed_descriptors{};
    /// Stderr is a pipe the test reads (read_err_line) and may close, instead of a file.
    bool stderr_to_pipe = false;
    /// DISPLAY for the game, when not the tests' own.
    std::optional<std::string> display{};
    /// Signals the game starts with ignored, as under `nohup` or a parent that ignores them.
    std::vector<int> ignored_signals{};
    /// Changes to the game's environment: "NAME=value" sets, "NAME" alone unsets.
    std::vector<std::string> environment{};
    /// The game's limit on the size of the files it writes (RLIMIT_FSIZE), in bytes.
    std::optional<unsigned long> file_size_limit{};
    /// The game's limit on its open file descriptors (RLIMIT_NOFILE), as `ulimit -n` sets it.
    std::optional<unsigned long> descriptor_limit{};
    /// The sanitizer build's leak check at exit, which needs a thread of its own: off for a game
    /// that is to end where no thread can be started, and for one that draws through OpenGL,
    /// whose driver (Mesa's, unloaded before the check, so that it cannot be told by its name)
    /// keeps what it allocated.
    bool leak_check = true;
    /// A file bind-mounted over the save file, in a mount namespace of the game's own, as a
    /// container mounts one file into place. Needs the right to mount (see can_mount_privately).
    std::optional<std::filesystem::path> mounted_over_save{};
    /// A log the child appends "exec <ns>\n" to just before it becomes the game, the time on
    /// CLOCK_MONOTONIC: where a measurement of the game's start-up begins.
    std::optional<std::filesystem::path> exec_stamp_log{};
};

/// Whether this process may make a private mount namespace and bind-mount a file in it.
bool can_mount_privately();

/// How a process ended: its exit status, or the signal that killed it.
struct Ending {
    bool signalled = false;
    int value = 0;

    static Ending exited(int status) { return {false, status}; }

    friend bool operator==(const Ending&, const Ending&) = default;
};

std::ostream& operator<<(std::ostream& out, const Ending& ending);

/// The ending as a shell's $? shows it: the exit status, or 128 + the signal.
int shell_status(const Ending& ending);

class GameProcess {
public:
    /// Starts `options.program` with its working directory `work`; its stdout and stderr go to
    /// files in `captures`, whose names end in `capture_suffix` (so a second game with the same
    /// captures folder keeps its own). Throws std::runtime_error when it cannot be started.
    GameProcess(const std::filesystem::path& work, const std::filesystem::path& captures, const GameOptions& options,
                const std::string& capture_suffix = "");
    /// The same in a scratch folder made for a game: `dir.work()` to work in, captures in `dir.root()`.
    GameProcess(const GameDir& dir, const GameOptions& options, const std::string& capture_suffix = "");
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

    /// All the game has written so far; err() is "" when stderr is a pipe.
    std::string out() const;
    std::string err() const;

    /// With stderr a pipe: the next line the game writes there, its '\n' included, or what came
    /// of it before `timeout` ran out.
    std::string read_err_line(std::chrono::milliseconds timeout);

    /// With stderr a pipe: closes the reading end, as a reader that has gone (`| head -n1`).
    void close_err_pipe();

    /// Lowers one of the running game's resource limits (RLIMIT_*, soft and hard) to `value`, as
    /// `prlimit --pid` does: for a limit the game must not meet while it starts. False when the
    /// system refuses.
    bool lower_limit(int resource, unsigned long value);

private:
    bool _unprivileged = false;  ///< the game runs as nobody
    pid_t _pid = -1;
    int _pidfd = -1;  ///< readable once the game has ended, so a wait wakes at once; -1 without
    std::optional<Ending> _ending;
    std::filesystem::path _out;
    std::filesystem::path _err;
    int _err_pipe = -1;  ///< the reading end, when stderr is a pipe
};

}  // namespace support
