/** @file A limit on the time the display may take to open the window. */
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "tarvelune/launch/run_game.hpp"
#include "tarvelune/system/file_descriptor.hpp"

namespace launch::internal {

/// Ends the process with one line and status 1 if it is not dropped within DISPLAY_TIMEOUT.
/// SDL and Xlib wait for the display without a limit, in places no signal can cut short (Xlib
/// retries a read interrupted by one), so the wait is watched from a thread of its own. Nothing
/// is loaded while it runs, so ending at once loses nothing. Without a thread to watch from,
/// the open is not watched; it may still succeed.
class DisplayDeadline {
public:
    explicit DisplayDeadline(const GameSettings& settings);
    ~DisplayDeadline();
    DisplayDeadline(const DisplayDeadline&) = delete;
    DisplayDeadline& operator=(const DisplayDeadline&) = delete;

private:
    void _watch();

    std::string _line;
    sys::FileDescriptor _err;  ///< a copy of stderr of its own, for the line
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _done = false;
    std::thread _thread;
};

}  // namespace launch::internal
