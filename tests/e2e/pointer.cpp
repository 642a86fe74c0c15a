/*
 * Drives the X pointer through XTEST requests on a connection of its own. Moves, presses and
 * releases each end in an XSync round trip, and a mask of pressed buttons tells the destructor
 * which ones to let go.
 */
#include "tests/e2e/pointer.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>

namespace e2e {

Pointer::Pointer(const std::string& display) {
    _display = XOpenDisplay(display.empty() ? nullptr : display.c_str());
    if (!_display) throw std::runtime_error("cannot connect to the X display");
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(_display, &event_base, &error_base, &major, &minor)) {
        // A constructor that throws gets no destructor call, so the connection is closed here.
        XCloseDisplay(_display);
        throw std::runtime_error("the X server has no XTEST extension");
    }
}

Pointer::~Pointer() {
    // Bit 0 is skipped because X numbers buttons from 1.
    for (int button = 1; button < 32; ++button) {
        if (_held & (1U << button)) XTestFakeButtonEvent(_display, unsigned(button), False, CurrentTime);
    }
    // Requests still in Xlib's buffer would be lost with the connection.
    XSync(_display, False);
    XCloseDisplay(_display);
}

void Pointer::move_to(Point on_screen) {
    XTestFakeMotionEvent(_display, DefaultScreen(_display), on_screen.x, on_screen.y, CurrentTime);
    XSync(_display, False);
}

void Pointer::press(int button) {
    XTestFakeButtonEvent(_display, unsigned(button), True, CurrentTime);
    XSync(_display, False);
    // Holding buttons 1 and 3 gives 2 | 8 = 10; button must lie in 1 to 31.
    _held |= 1U << button;
}

void Pointer::release(int button) {
    XTestFakeButtonEvent(_display, unsigned(button), False, CurrentTime);
    XSync(_display, False);
    _held &= ~(1U << button);
}

void Pointer::click(int button) {
    press(button);
    release(button);
}

}  // namespace e2e
