/** @file The game started as a child, with the timing library preloaded and its log named. */
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

#include "bench/timing/timing_log.hpp"

namespace timing {

struct GameLaunch {
    std::string game;     ///< the binary
    std::string preload;  ///< the timing library
    std::string dir;      ///< its working directory, holding data/historique.json
    std::string log;      ///< the timing log; the launcher stamps "exec" into it just before exec
};

class GameProcess {
public:
    /// Starts the game; its stdout and stderr go to DIR/stdout and DIR/stderr.
    /// Throws std::runtime_error when it cannot fork.
    explicit GameProcess(const GameLaunch& launch);
    /// Kills the game if it still runs (the measurement went wrong).
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    pid_t pid() const { return _pid; }

    /// Exit status once ended; std::nullopt while it still runs. A death by signal is 128 + signal.
    std::optional<int> poll();

    /// Waits for the end for at most `timeout`; std::nullopt when it did not come.
    std::optional<int> wait(std::chrono::milliseconds timeout);

private:
    pid_t _pid = -1;
    std::optional<int> _status;
};

}  // namespace timing
