#include "tests/e2e/present_counter.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

namespace e2e {

PresentCounter::PresentCounter(WindowId window) {
    _display = XOpenDisplay(nullptr);
    if (_display == nullptr) throw X11Error("cannot open the X display");
    int error_base = 0;
    if (!XDamageQueryExtension(_display, &_event_base, &error_base)) {
        XCloseDisplay(_display);
        throw X11Error("the X server has no DAMAGE extension");
    }
    // Raw rectangles: every drawing is reported as it happens, none merged into an earlier one.
    _damage = XDamageCreate(_display, window, XDamageReportRawRectangles);
    XSync(_display, False);
}

PresentCounter::~PresentCounter() {
    XDamageDestroy(_display, _damage);
    XSync(_display, False);
    XCloseDisplay(_display);
}

int PresentCounter::count() {
    // The round trip brings in every event the server sent before it answered.
    XSync(_display, False);
    while (XPending(_display) > 0) {
        XEvent event;
        XNextEvent(_display, &event);
        if (event.type != _event_base + XDamageNotify) continue;
        // One drawing may be reported as several rectangles; the last says there are no more.
        if (!reinterpret_cast<const XDamageNotifyEvent&>(event).more) ++_count;
    }
    return _count;
}

}  // namespace e2e
