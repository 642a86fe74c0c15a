/*
 * Finds windows by title, reads their properties and pixels, and acts on them as an outside client
 * over one X connection. Xlib reports errors asynchronously, so succeeded() brackets a call with
 * round trips and turns any error into a plain false; callers then throw, skip the window or
 * return an empty value. This depends on the handler that the constructor installs and on one
 * error variable shared by the whole process, so calls must not run in several threads at once.
 */
#include "tests/e2e/x11_client.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "tests/support/x_property.hpp"

namespace e2e {
namespace {

// Xlib reports protocol errors through one process-wide handler; the default one exits the
// process, which would end a whole test run because a window went away between two calls.
int last_error = 0;

// Xlib calls this while it is reading from the connection, so it must not make requests itself. It
// only notes the code, and a later error replaces an earlier one.
int remember_error(Display*, XErrorEvent* event) {
    last_error = event->error_code;
    return 0;
}

// Runs `call` and says whether the server accepted it.
template <typename Call>
bool succeeded(Display* display, Call call) {
    // The first sync collects errors of earlier requests, so they are not blamed on `call`. The
    // second waits until the server has handled everything `call` sent. What `call` itself returns
    // is not looked at.
    XSync(display, False);
    last_error = 0;
    call();
    XSync(display, False);
    return last_error == 0;
}

// One colour channel of a pixel value, scaled to 0..255 whatever its width.
int channel(unsigned long pixel, unsigned long mask) {
    // An empty mask has no lowest bit to shift by, and `top` would be zero in the division below.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const unsigned long top = mask >> shift;
    // With a five-bit mask 0xF800, shift is 11 and top is 31, so a field of 16 gives 16 * 255 / 31
    // = 131. An eight-bit field comes out unchanged.
    return int(((pixel & mask) >> shift) * 255 / top);
}

void collect_viewable(Display* display, Window parent, std::vector<Window>& out) {
    Window root_return = 0;
    Window parent_return = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root_return, &parent_return, &children, &count)) return;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        // The window may have been destroyed since the tree was listed; it is then passed over and
        // its siblings are still visited.
        if (!succeeded(display, [&] { XGetWindowAttributes(display, children[i], &attributes); })) continue;
        // Nothing below an unmapped window can be viewable, so its whole subtree is skipped.
        if (attributes.map_state != IsViewable) continue;
        out.push_back(children[i]);
        // A window manager puts each client window inside a frame of its own.
        collect_viewable(display, children[i], out);
    }
    if (children) XFree(children);
}

}  // namespace

X11Client::X11Client(const std::string& display) {
    // This replaces the handler for the whole process, other connections included, and it stays in
    // place after this client is destroyed.
    XSetErrorHandler(remember_error);
    // An X server resets itself when its last client leaves, as it does between two tests, and
    // refuses connections for a moment while it does.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(_display = XOpenDisplay(display.empty() ? nullptr : display.c_str()))) {
        if (std::chrono::steady_clock::now() >= deadline) throw X11Error("cannot open the X display");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

X11Client::~X11Client() { XCloseDisplay(_display); }

std::optional<WindowId> X11Client::find_window(const std::string& wanted, std::chrono::milliseconds timeout,
                                               pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::vector<Window> windows;
        collect_viewable(_display, DefaultRootWindow(_display), windows);
        for (Window window : windows) {
            if (title(window) != wanted) continue;
            const pid_t owner = pid_of(window);
            // A pid of 0 accepts any owner, and a window that does not state its owner is accepted
            // too. Looking for 1234, owners 1234 and 0 pass and 1235 does not.
            if (pid != 0 && owner != 0 && owner != pid) continue;
            return window;
        }
        // The deadline is checked after a search, so even a zero timeout looks once.
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string X11Client::title(WindowId window) {
    const Atom utf8 = XInternAtom(_display, "UTF8_STRING", False);
    std::optional<std::string> name;
    // The UTF-8 name is preferred; the older WM_NAME is read only if it is missing or empty. With
    // neither, or with the window gone, the title is an empty string.
    if (succeeded(_display, [&] { name = read_x_text(_display, window, "_NET_WM_NAME", utf8); }) && name &&
        !name->empty())
        return *name;

    std::string result;
    char* old_name = nullptr;
    if (succeeded(_display, [&] { XFetchName(_display, window, &old_name); }) && old_name) result = old_name;
    if (old_name) XFree(old_name);
    return result;
}

pid_t X11Client::pid_of(WindowId window) {
    std::optional<unsigned long> pid;
    if (!succeeded(_display, [&] { pid = read_x_number(_display, window, "_NET_WM_PID", XA_CARDINAL); }) || !pid)
        return 0;
    return pid_t(*pid);
}

Geometry X11Client::geometry(WindowId window) {
    XWindowAttributes attributes{};
    if (!succeeded(_display, [&] { XGetWindowAttributes(_display, window, &attributes); }))
        throw X11Error("the window is gone");
    Geometry result{attributes.x, attributes.y, attributes.width, attributes.height};
    Window child = 0;
    // The attributes give a position relative to the parent, perhaps a manager's frame. This
    // overwrites it with the position on the root; the size stays as read.
    succeeded(_display, [&] {
        XTranslateCoordinates(_display, window, DefaultRootWindow(_display), 0, 0, &result.x, &result.y, &child);
    });
    return result;
}

Image X11Client::capture(WindowId window) {
    const Geometry size = geometry(window);
    return capture(window, 0, 0, size.width, size.height);
}

Image X11Client::capture(WindowId window, int x, int y, int width, int height) {
    XWindowAttributes attributes{};
    XImage* ximage = nullptr;
    if (!succeeded(_display, [&] {
            XGetWindowAttributes(_display, window, &attributes);
            // The server refuses a rectangle that reaches outside the window or the screen, or a
            // window that is not viewable, and that ends in the exception below. Windows lying on
            // top are read along with it.
            ximage = XGetImage(_display, window, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        }) ||
        !ximage) {
        if (ximage) XDestroyImage(ximage);
        throw X11Error("cannot read the window's pixels");
    }
    const Visual* visual = attributes.visual;
    Image image(width, height);
    // The common case, 32 bits a pixel in this machine's byte order, is read directly: going
    // through XGetPixel for each of a million pixels is slow under the sanitizers.
    const bool direct = ximage->bits_per_pixel == 32 &&
                        (ximage->byte_order == LSBFirst) == (std::endian::native == std::endian::little);
    for (int row = 0; row < height; ++row) {
        // Rows may be padded, so they are stepped by bytes_per_line and not by width * 4.
        const char* line = ximage->data + std::ptrdiff_t(row) * ximage->bytes_per_line;
        for (int column = 0; column < width; ++column) {
            unsigned long value = 0;
            if (direct) {
                std::uint32_t word = 0;
                std::memcpy(&word, line + std::ptrdiff_t(column) * 4, 4);
                value = word;
            } else {
                value = XGetPixel(ximage, column, row);
            }
            // The visual's masks say where each channel lies: with red at 0xFF0000, green at
            // 0xFF00 and blue at 0xFF, 0x336699 becomes (51, 102, 153).
            image.set(column, row,
                      {channel(value, visual->red_mask), channel(value, visual->green_mask),
                       channel(value, visual->blue_mask)});
        }
    }
    XDestroyImage(ximage);
    return image;
}

// Each call is a full capture with its round trips; to compare many pixels, capture once and read
// from the image.
Rgb X11Client::pixel(WindowId window, int x, int y) { return capture(window, x, y, 1, 1).at(0, 0); }

void X11Client::focus(WindowId window, Point pointer) {
    // The result is dropped, so a refused focus, as for a window not yet viewable, goes
    // unreported.
    succeeded(_display, [&] {
        XWarpPointer(_display, 0, window, 0, 0, 0, 0, pointer.x, pointer.y);
        XSetInputFocus(_display, window, RevertToPointerRoot, CurrentTime);
    });
}

void X11Client::send_close_request(WindowId window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the message goes to the client that created the window. It is only
    // asked to close, so success here does not mean that it has.
    if (!succeeded(_display, [&] { XSendEvent(_display, window, False, NoEventMask, &event); }))
        throw X11Error("cannot send the close request: the window is gone");
}

void X11Client::resize(WindowId window, int width, int height) {
    if (!succeeded(_display, [&] { XResizeWindow(_display, window, unsigned(width), unsigned(height)); }))
        throw X11Error("cannot resize the window: it is gone");
}

void X11Client::destroy(WindowId window) {
    // The server removes the window without asking its owner, whose process keeps running.
    if (!succeeded(_display, [&] { XDestroyWindow(_display, window); }))
        throw X11Error("cannot destroy the window: it is gone");
}

}  // namespace e2e
