/** @file Threads of the engine's own, and of the libraries it starts, with every signal blocked on them. */
#pragma once

#include <signal.h>

#include <functional>
#include <thread>

namespace sys {

/// Blocks every signal on the calling thread while it lives, and puts the thread's own mask back
/// when it goes. A thread started meanwhile, by the engine or by a library (SDL's audio thread, a
/// sound server's client), starts with every signal blocked, for the reason below.
class AllSignalsBlocked {
public:
    AllSignalsBlocked();
    ~AllSignalsBlocked();
    AllSignalsBlocked(const AllSignalsBlocked&) = delete;
    AllSignalsBlocked& operator=(const AllSignalsBlocked&) = delete;

private:
    sigset_t _before;  ///< the mask put back
};

/// Starts `run` on a new thread on which every signal is blocked, so that the signals meant for
/// the game (SIGTERM, SIGINT, SIGHUP and the rest) always reach the threads that act on them and
/// wake the frame loop's wait for events, never a thread that only writes files or keeps time.
/// The calling thread's own mask is as it was when this returns or throws. Throws what
/// std::thread throws: std::system_error when the system has no thread to give (its limit of
/// threads or memory).
std::thread start_without_signals(std::function<void()> run);

}  // namespace sys
