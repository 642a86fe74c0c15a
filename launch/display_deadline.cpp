#include "internal/display_deadline.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "tarvelune/system/environment.hpp"
#include "tarvelune/system/thread_without_signals.hpp"

namespace launch::internal {

DisplayDeadline::DisplayDeadline(const GameSettings& settings) {
    const std::string display = sys::environment("DISPLAY");
    _line = settings.name + ": cannot open the window: the display" + (display.empty() ? "" : " " + display) +
            " did not answer within " + std::to_string(DISPLAY_TIMEOUT.count()) + " seconds\n";
    // Its own copy of stderr: the graphics layer may point descriptor 2 elsewhere for a moment
    // while it opens the display.
    _err.reset(::fcntl(2, F_DUPFD_CLOEXEC, 3));
    try {
        _thread = sys::start_without_signals([this] { _watch(); });
    } catch (const std::system_error&) {
        // Without a thread the open is not watched; it may still succeed.
    }
}

DisplayDeadline::~DisplayDeadline() {
    {
        const std::lock_guard lock(_mutex);
        _done = true;
    }
    _changed.notify_one();
    if (_thread.joinable()) _thread.join();
}

void DisplayDeadline::_watch() {
    std::unique_lock lock(_mutex);
    if (_changed.wait_for(lock, DISPLAY_TIMEOUT, [this] { return _done; })) return;
    if (_err) [[maybe_unused]] const ssize_t written = ::write(_err.get(), _line.data(), _line.size());
    // No exit handlers: they would wait on the display too.
    std::_Exit(EXIT_FAILURE);
}

}  // namespace launch::internal
