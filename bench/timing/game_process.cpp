/*
 * Runs the game as a child process and reports how it ended. The constructor puts the preload and
 * log settings into its own environment, forks, and takes them out again, while the child
 * redirects its output, stamps the log and execs. From then on poll() is the one place that learns
 * the exit status; wait() repeats it until a deadline, and the destructor uses it to decide
 * whether to kill.
 */
#include "bench/timing/game_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace timing {
namespace {

// After fork only async-signal-safe calls: no allocation, so everything is prepared before.
[[noreturn]] void become_game(const GameLaunch& launch, const char* out, const char* err) {
    // Relative paths opened or executed below resolve against this new directory, not the
    // caller's. _exit skips the atexit handlers and stdio buffers inherited from the parent.
    if (chdir(launch.dir.c_str()) != 0) _exit(126);
    const int out_fd = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = open(err, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out_fd < 0 || err_fd < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0) _exit(126);
    const int log_fd = open(launch.log.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    // Without a log the game still starts; only the stamp is lost.
    if (log_fd >= 0) {
        char line[64];
        const int length = snprintf(line, sizeof line, "exec %lld\n", static_cast<long long>(now_ns()));
        [[maybe_unused]] const ssize_t written = write(log_fd, line, static_cast<size_t>(length));
        close(log_fd);
    }
    char* const argv[] = {const_cast<char*>(launch.game.c_str()), nullptr};
    execv(launch.game.c_str(), argv);
    // Reached only when execv fails. The parent sees 127, or 126 for a failed set-up, as an
    // ordinary exit status.
    _exit(127);
}

}  // namespace

GameProcess::GameProcess(const GameLaunch& launch) {
    const std::string out = launch.dir + "/stdout";
    const std::string err = launch.dir + "/stderr";
    // Set here, not in the child: setenv may allocate. The driver itself starts nothing else.
    setenv("LD_PRELOAD", launch.preload.c_str(), 1);
    setenv("TARVELUNE_TIMING_LOG", launch.log.c_str(), 1);
    _pid = fork();
    if (_pid == 0) become_game(launch, out.c_str(), err.c_str());
    unsetenv("LD_PRELOAD");
    unsetenv("TARVELUNE_TIMING_LOG");
    if (_pid < 0) throw std::runtime_error(std::string("cannot fork: ") + std::strerror(errno));
}

GameProcess::~GameProcess() {
    // A child not yet reaped keeps its pid, so the signal cannot reach an unrelated process that
    // was given the same number.
    if (!poll()) {
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
    }
}

std::optional<int> GameProcess::poll() {
    // A child can be reaped only once, so the status is kept and later calls return it.
    if (_status) return _status;
    int status = 0;
    if (waitpid(_pid, &status, WNOHANG) == _pid) {
        _status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return _status;
}

std::optional<int> GameProcess::wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!poll() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // One last look, for an end that came during the final sleep.
    return poll();
}

}  // namespace timing
