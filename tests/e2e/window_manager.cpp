/*
 * Runs openbox as a child process and drives windows through it over an X connection of its own.
 * The constructor returns only once a manager has announced itself, because minimising, restoring,
 * resizing and state changes are mere requests to the root window that the manager must act on.
 * Returning from one says the server has the message, not that the window has changed, so callers
 * poll shown(), size() or the pixels. Covering bypasses the manager and takes effect at once.
 */
#include "tests/e2e/window_manager.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/x_property.hpp"

// POSIX leaves this declaration to the program. Passing it on gives openbox the same DISPLAY that
// XOpenDisplay(nullptr) reads below.
extern char** environ;

namespace e2e {
namespace {

// Every window undecorated, without even a border, and at the top-left corner: with a title
// bar, a window as big as the screen would reach past its edge, and a window's pixels can only
// be read back where they are on the screen.
constexpr const char* CONFIG = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <theme><keepBorder>no</keepBorder></theme>
  <applications>
    <application class="*">
      <decor>no</decor>
      <position force="yes"><x>0</x><y>0</y></position>
    </application>
  </applications>
</openbox_config>
)";

// Whether a window manager has announced itself on the root and its announcing window exists
// (a manager that died leaves the property naming a window that is gone).
bool managed(Display* display) {
    const std::optional<unsigned long> announcer =
        read_x_number(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (!announcer || *announcer == 0) return false;
    XWindowAttributes attributes{};
    XSync(display, False);
    // For a window that is gone this returns 0 and also raises BadWindow. Xlib's default error
    // handler would exit the process, so this check relies on one that returns, such as the one
    // X11Client's constructor installs.
    return XGetWindowAttributes(display, Window(*announcer), &attributes) != 0;
}

}  // namespace

WindowManager::WindowManager(const std::filesystem::path& dir) {
    const std::filesystem::path config = dir / "openbox.xml";
    // The temporary stream is closed at the end of this statement, so the whole configuration is
    // on disk before openbox starts.
    std::ofstream(config) << CONFIG;
    const std::string log = (dir / "openbox.log").string();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The actions run in order: stderr is copied from the log already opened as stdout, so both
    // share one file offset and do not overwrite each other.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<std::string> arguments = {"openbox", "--sm-disable", "--config-file", config.string()};
    std::vector<char*> argv;
    // These pointers lead into the strings of `arguments`, which must stay alive and unchanged
    // until the spawn has returned.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int failed = posix_spawnp(&_pid, "openbox", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        _pid = -1;
        throw X11Error("cannot run openbox (is it installed?)");
    }

    _display = XOpenDisplay(nullptr);
    if (_display == nullptr) throw X11Error("cannot open the X display");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!managed(_display)) {
        int status = 0;
        // WNOHANG keeps the loop polling. A match also reaps the child, after which its number may
        // belong to another process, so it is forgotten.
        if (waitpid(_pid, &status, WNOHANG) == _pid) {
            _pid = -1;
            throw X11Error("openbox ended at start-up; see " + log);
        }
        if (std::chrono::steady_clock::now() >= deadline) throw X11Error("openbox did not take the screen");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

WindowManager::~WindowManager() {
    if (_display != nullptr) {
        if (_cover != 0) XDestroyWindow(_display, _cover);
        XSync(_display, False);
        XCloseDisplay(_display);
    }
    // The test matters: kill() with -1 would signal every process this user may signal. Waiting
    // for the exit leaves no zombie, and no old manager still holding the screen when the next one
    // starts.
    if (_pid > 0) {
        kill(_pid, SIGTERM);
        int status = 0;
        waitpid(_pid, &status, 0);
    }
}

void WindowManager::cover(WindowId window, Rgb colour) {
    if (_cover != 0) uncover();
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(_display, window, &attributes)) throw X11Error("the window is gone");
    int x = 0;
    int y = 0;
    Window child = 0;
    const Window root = DefaultRootWindow(_display);
    // A manager may put the window inside a frame, which makes its own x and y relative to that
    // frame. Translating its corner (0, 0) gives the place on the root, where the cover is
    // created.
    XTranslateCoordinates(_display, window, root, 0, 0, &x, &y, &child);

    XColor pixel{};
    // X channels have 16 bits. Multiplying by 257 repeats the byte, so 255 becomes 65535 and 128
    // becomes 32896 (0x8080).
    pixel.red = static_cast<unsigned short>(colour.r * 257);
    pixel.green = static_cast<unsigned short>(colour.g * 257);
    pixel.blue = static_cast<unsigned short>(colour.b * 257);
    XAllocColor(_display, DefaultColormap(_display, DefaultScreen(_display)), &pixel);

    XSetWindowAttributes settings{};
    settings.override_redirect = True;
    // The server paints this background itself when the window is mapped, so the cover needs no
    // drawing and no event loop.
    settings.background_pixel = pixel.pixel;
    _cover = XCreateWindow(_display, root, x, y, unsigned(attributes.width), unsigned(attributes.height), 0,
                           CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel,
                           &settings);
    XMapRaised(_display, _cover);
    XSync(_display, False);
}

void WindowManager::uncover() {
    if (_cover == 0) return;
    XDestroyWindow(_display, _cover);
    _cover = 0;
    XSync(_display, False);
}

void WindowManager::minimise(WindowId window) {
    XIconifyWindow(_display, window, DefaultScreen(_display));
    XSync(_display, False);
}

void WindowManager::restore(WindowId window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(_display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // from a pager: the manager obeys without second thoughts
    event.xclient.data.l[1] = CurrentTime;
    // These two masks direct the message to the client that manages the root's children, which is
    // the window manager; the game is not sent it.
    XSendEvent(_display, DefaultRootWindow(_display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XSync(_display, False);
}

bool WindowManager::shown(WindowId window) {
    XWindowAttributes attributes{};
    XSync(_display, False);
    // IsViewable needs every ancestor mapped too, so a window whose frame alone was unmapped
    // counts as not shown. So does a window that is gone.
    return XGetWindowAttributes(_display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

void WindowManager::resize(WindowId window, int width, int height) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(_display, "_NET_MOVERESIZE_WINDOW", False);
    event.xclient.format = 32;
    // Gravity kept, width and height given (bits 10 and 11), from a pager (bit 13).
    event.xclient.data.l[0] = (1 << 10) | (1 << 11) | (2 << 12);
    // Slots 1 and 2 would hold x and y. Their flags, bits 8 and 9, are clear, so the position is
    // not part of the request.
    event.xclient.data.l[3] = width;
    event.xclient.data.l[4] = height;
    XSendEvent(_display, DefaultRootWindow(_display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XSync(_display, False);
}

// One message can change two states together, which lets maximise() switch both axes in a single
// step. A null `second` is sent as 0, meaning no second property.
void WindowManager::_state(WindowId window, bool on, const char* first, const char* second) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(_display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD, _REMOVE
    event.xclient.data.l[1] = long(XInternAtom(_display, first, False));
    event.xclient.data.l[2] = second != nullptr ? long(XInternAtom(_display, second, False)) : 0;
    event.xclient.data.l[3] = 2;  // from a pager
    XSendEvent(_display, DefaultRootWindow(_display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XSync(_display, False);
}

void WindowManager::maximise(WindowId window, bool on) {
    _state(window, on, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
}

void WindowManager::fullscreen(WindowId window, bool on) { _state(window, on, "_NET_WM_STATE_FULLSCREEN", nullptr); }

// Unlike shown(), this throws when the window is gone, since no size could stand for that.
Size WindowManager::size(WindowId window) {
    XWindowAttributes attributes{};
    XSync(_display, False);
    if (!XGetWindowAttributes(_display, window, &attributes)) throw X11Error("the window is gone");
    return {attributes.width, attributes.height};
}

}  // namespace e2e
