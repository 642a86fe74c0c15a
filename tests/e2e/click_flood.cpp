/*
 * Sends synthetic button and key events to an X server through XTEST. The click flood runs on a
 * thread that owns the connection's traffic until it is joined, and shares only a stop flag and a
 * click count with its creator. The key burst runs on the caller's thread over a short-lived
 * connection.
 */
#include "tests/e2e/click_flood.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <stdexcept>

namespace e2e {
namespace {

// An empty name becomes null, which makes Xlib use the DISPLAY variable. The caller owns the
// returned connection.
_XDisplay* open_with_xtest(const std::string& display) {
    Display* connection = XOpenDisplay(display.empty() ? nullptr : display.c_str());
    if (connection == nullptr) throw std::runtime_error("cannot connect to the X display");
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(connection, &event_base, &error_base, &major, &minor)) {
        XCloseDisplay(connection);
        throw std::runtime_error("the X server has no XTEST extension");
    }
    return connection;
}

// Clicks between two round trips: enough to keep the server busy, few enough that the requests
// never pile up in the client.
constexpr int CLICKS_PER_ROUND_TRIP = 200;

}  // namespace

ClickFlood::ClickFlood(int button, int per_second, const std::string& display) : _display(open_with_xtest(display)) {
    _thread = std::thread([this, button, per_second] { _run(button, per_second); });
}

ClickFlood::~ClickFlood() {
    // The thread uses the connection until it is joined, so closing comes last. The flag is read
    // only between batches, so no press is left without its release.
    _stop = true;
    _thread.join();
    XCloseDisplay(_display);
}

void ClickFlood::_run(int button, int per_second) {
    const auto start = std::chrono::steady_clock::now();
    while (!_stop) {
        for (int i = 0; i < CLICKS_PER_ROUND_TRIP; ++i) {
            XTestFakeButtonEvent(_display, unsigned(button), True, CurrentTime);
            XTestFakeButtonEvent(_display, unsigned(button), False, CurrentTime);
        }
        // Also what keeps the last clicks from being lost with the connection.
        XSync(_display, False);
        _clicks += CLICKS_PER_ROUND_TRIP;
        // Deadlines count from the start, so delays don't add up: at 30,000 a second, 200 clicks
        // are due at 6,666 microseconds. A deadline already past doesn't sleep.
        std::this_thread::sleep_until(start + std::chrono::microseconds(_clicks.load() * 1'000'000 / per_second));
    }
}

void tap_in_one_burst(const std::string& key, int times, const std::string& display) {
    Display* connection = open_with_xtest(display);
    const KeySym symbol = XStringToKeysym(key.c_str());
    // Code 0 covers both an unknown name and a symbol no key carries.
    const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(connection, symbol);
    if (code == 0) {
        XCloseDisplay(connection);
        throw std::runtime_error("the keyboard has no key " + key);
    }
    for (int i = 0; i < times; ++i) {
        XTestFakeKeyEvent(connection, code, True, CurrentTime);
        XTestFakeKeyEvent(connection, code, False, CurrentTime);
    }
    XSync(connection, False);
    XCloseDisplay(connection);
}

}  // namespace e2e
