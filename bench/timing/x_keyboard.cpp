/*
 * Drives the game's keyboard from outside through one X connection, held from constructor to
 * destructor. Focus is given first, by searching the window tree for a title until it shows or
 * time runs out; keys sent after that go to the focused window. Press, release and tap all pass
 * through _send, which turns a keysym name into a keycode and stamps the request on the same clock
 * as the timing log.
 */
#include "bench/timing/x_keyboard.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstring>
#include <stdexcept>
#include <thread>

namespace timing {
namespace {

// Windows may vanish between listing and asking about them; the default handler would exit.
int ignore_error(Display*, XErrorEvent*) { return 0; }

bool has_title(Display* display, Window window, const std::string& title) {
    char* name = nullptr;
    // The title must match exactly. Xlib allocates the name, hence the XFree before returning.
    const bool same = XFetchName(display, window, &name) != 0 && name != nullptr && title == name;
    if (name != nullptr) XFree(name);
    return same;
}

// Searches depth first and returns 0 when nothing matches. An unmapped or vanished window is
// skipped together with its whole subtree.
Window find_viewable(Display* display, Window parent, const std::string& title) {
    Window root = 0;
    Window parent_return = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, parent, &root, &parent_return, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) == 0) continue;
        if (attributes.map_state != IsViewable) continue;
        found = has_title(display, children[i], title) ? children[i] : find_viewable(display, children[i], title);
    }
    if (children != nullptr) XFree(children);
    return found;
}

}  // namespace

XKeyboard::XKeyboard() {
    _display = XOpenDisplay(nullptr);
    if (_display == nullptr) throw std::runtime_error("cannot open the X display");
    // The handler is process-wide: it replaces Xlib's for every connection, not just this one.
    XSetErrorHandler(ignore_error);
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(_display, &event_base, &error_base, &major, &minor)) {
        // The destructor does not run when a constructor throws, so the connection is closed here.
        XCloseDisplay(_display);
        throw std::runtime_error("the X server has no XTEST extension");
    }
}

XKeyboard::~XKeyboard() {
    XSync(_display, False);  // every request reaches the server before the connection goes
    XCloseDisplay(_display);
}

void XKeyboard::focus_window(const std::string& title, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const Window window = find_viewable(_display, DefaultRootWindow(_display), title);
        if (window != 0) {
            XWindowAttributes attributes{};
            XGetWindowAttributes(_display, window, &attributes);
            // Two pixels in from the far corner: an 800 by 600 window gets the pointer at 798,
            // 598.
            XWarpPointer(_display, 0, window, 0, 0, 0, 0, attributes.width - 2, attributes.height - 2);
            XSetInputFocus(_display, window, RevertToPointerRoot, CurrentTime);
            XSync(_display, False);
            return;
        }
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("no window titled \"" + title + "\"");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

unsigned XKeyboard::_keycode(const std::string& key) {
    const KeySym sym = XStringToKeysym(key.c_str());
    const unsigned code = sym != NoSymbol ? XKeysymToKeycode(_display, sym) : 0;
    if (code == 0) throw std::runtime_error("no key for \"" + key + "\" on this keyboard");
    return code;
}

KeySent XKeyboard::_send(const std::string& key, bool down) {
    const unsigned code = _keycode(key);
    KeySent sent;
    // Stamped after the keycode lookup, so that work stays out of the span.
    sent.span.begin = now_ns();
    XTestFakeKeyEvent(_display, code, down ? True : False, CurrentTime);
    // Xlib buffers requests; without this round trip the key could wait unsent and the end stamp
    // would mean nothing.
    XSync(_display, False);
    sent.span.end = now_ns();
    return sent;
}

KeySent XKeyboard::press(const std::string& key) { return _send(key, true); }

void XKeyboard::release(const std::string& key) { _send(key, false); }

KeySent XKeyboard::tap(const std::string& key) {
    const KeySent sent = press(key);
    release(key);
    // The span is the press's alone; the release follows it and is not counted.
    return sent;
}

}  // namespace timing
