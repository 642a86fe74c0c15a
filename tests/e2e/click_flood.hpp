/** @file A flood of mouse clicks, sent through XTEST as fast as the X server takes them, and key
 * presses sent together in one burst. */
#pragma once

#include <atomic>
#include <string>
#include <thread>

struct _XDisplay;

namespace e2e {

/// Clicks one mouse button over and over where the pointer is, on a thread and a connection of
/// its own, from construction until it is destroyed, at `per_second` clicks a second, or as fast
/// as the server takes them when it takes fewer. The default is six times the 5,000 a second
/// that xdotool sends with no delay.
class ClickFlood {
public:
    /// `button` is X's number (see x_button). Throws std::runtime_error when the display cannot
    /// be had or has no XTEST.
    explicit ClickFlood(int button, int per_second = 30'000, const std::string& display = "");
    /// Stops, lets the button go, and waits until the server has every click sent.
    ~ClickFlood();
    ClickFlood(const ClickFlood&) = delete;
    ClickFlood& operator=(const ClickFlood&) = delete;

    /// Clicks the server has taken so far.
    long clicks() const { return _clicks.load(); }

private:
    void _run(int button, int per_second);

    _XDisplay* _display = nullptr;
    std::atomic<bool> _stop{false};
    std::atomic<long> _clicks{0};
    std::thread _thread;
};

/// Presses and releases the key `times` times in one go, through XTEST, with nothing between
/// the requests: the server takes them within the same millisecond. `key` is an X key symbol's
/// name ("e"). Throws std::runtime_error when the display or the key cannot be had.
void tap_in_one_burst(const std::string& key, int times, const std::string& display = "");

}  // namespace e2e
