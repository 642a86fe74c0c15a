/** @file A thread of the engine's own, started with every signal blocked on it. */
#pragma once

#include <functional>
#include <thread>

namespace sys {

/// Starts `run` on a new thread on which every signal is blocked, so that the signals meant for
/// the game (SIGTERM, SIGINT, SIGHUP and the rest) always reach the threads that act on them and
/// wake the frame loop's wait for events, never a thread that only writes files or keeps time.
/// The calling thread's own mask is as it was when this returns or throws. Throws what
/// std::thread throws: std::system_error when the system has no thread to give (its limit of
/// threads or memory).
std::thread start_without_signals(std::function<void()> run);

}  // namespace sys
