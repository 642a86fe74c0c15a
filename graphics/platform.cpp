#include "tarvelune/graphics/platform.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The program has its own main(); SDL must not rename it.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_syswm.h>

#include "internal/audio_output.hpp"
#include "internal/display_window.hpp"
#include "internal/sdl_modifiers.hpp"
#include "internal/wayland_check.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define TARVELUNE_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVELUNE_LEAK_CHECKED 1
#endif
#endif

#ifdef TARVELUNE_LEAK_CHECKED
// SDL connects to D-Bus while starting video and, on purpose, never shuts libdbus down (another
// part of a process might still use it), so libdbus's buffers outlive every program that opens
// a window. Fontconfig, likewise, loses a few hundred bytes of its own in FcInit(), which text
// needs. Not ours to free: the leak checker of sanitizer builds is told to pass over them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace gfx {

// The engine's key names are SDL's key codes, so events and the keyboard state need no table.
static_assert(keys::escape == SDLK_ESCAPE);
static_assert(keys::a == SDLK_a);
static_assert(keys::b == SDLK_b);
static_assert(keys::c == SDLK_c);
static_assert(keys::d == SDLK_d);
static_assert(keys::e == SDLK_e);
static_assert(keys::f == SDLK_f);
static_assert(keys::g == SDLK_g);
static_assert(keys::h == SDLK_h);
static_assert(keys::i == SDLK_i);
static_assert(keys::j == SDLK_j);
static_assert(keys::k == SDLK_k);
static_assert(keys::l == SDLK_l);
static_assert(keys::m == SDLK_m);
static_assert(keys::n == SDLK_n);
static_assert(keys::o == SDLK_o);
static_assert(keys::p == SDLK_p);
static_assert(keys::q == SDLK_q);
static_assert(keys::r == SDLK_r);
static_assert(keys::s == SDLK_s);
static_assert(keys::t == SDLK_t);
static_assert(keys::u == SDLK_u);
static_assert(keys::v == SDLK_v);
static_assert(keys::w == SDLK_w);
static_assert(keys::x == SDLK_x);
static_assert(keys::y == SDLK_y);
static_assert(keys::z == SDLK_z);
static_assert(keys::digit_0 == SDLK_0);
static_assert(keys::digit_1 == SDLK_1);
static_assert(keys::digit_2 == SDLK_2);
static_assert(keys::digit_3 == SDLK_3);
static_assert(keys::digit_4 == SDLK_4);
static_assert(keys::digit_5 == SDLK_5);
static_assert(keys::digit_6 == SDLK_6);
static_assert(keys::digit_7 == SDLK_7);
static_assert(keys::digit_8 == SDLK_8);
static_assert(keys::digit_9 == SDLK_9);
static_assert(keys::enter == SDLK_RETURN);
static_assert(keys::space == SDLK_SPACE);
static_assert(keys::tab == SDLK_TAB);
static_assert(keys::backspace == SDLK_BACKSPACE);
static_assert(keys::delete_key == SDLK_DELETE);
static_assert(keys::insert == SDLK_INSERT);
static_assert(keys::home == SDLK_HOME);
static_assert(keys::page_up == SDLK_PAGEUP);
static_assert(keys::end == SDLK_END);
static_assert(keys::page_down == SDLK_PAGEDOWN);
static_assert(keys::right == SDLK_RIGHT);
static_assert(keys::left == SDLK_LEFT);
static_assert(keys::down == SDLK_DOWN);
static_assert(keys::up == SDLK_UP);
static_assert(keys::f1 == SDLK_F1);
static_assert(keys::f2 == SDLK_F2);
static_assert(keys::f3 == SDLK_F3);
static_assert(keys::f4 == SDLK_F4);
static_assert(keys::f5 == SDLK_F5);
static_assert(keys::f6 == SDLK_F6);
static_assert(keys::f7 == SDLK_F7);
static_assert(keys::f8 == SDLK_F8);
static_assert(keys::f9 == SDLK_F9);
static_assert(keys::f10 == SDLK_F10);
static_assert(keys::f11 == SDLK_F11);
static_assert(keys::f12 == SDLK_F12);
static_assert(keys::keypad_0 == SDLK_KP_0);
static_assert(keys::keypad_1 == SDLK_KP_1);
static_assert(keys::keypad_2 == SDLK_KP_2);
static_assert(keys::keypad_3 == SDLK_KP_3);
static_assert(keys::keypad_4 == SDLK_KP_4);
static_assert(keys::keypad_5 == SDLK_KP_5);
static_assert(keys::keypad_6 == SDLK_KP_6);
static_assert(keys::keypad_7 == SDLK_KP_7);
static_assert(keys::keypad_8 == SDLK_KP_8);
static_assert(keys::keypad_9 == SDLK_KP_9);
static_assert(keys::keypad_period == SDLK_KP_PERIOD);
static_assert(keys::keypad_divide == SDLK_KP_DIVIDE);
static_assert(keys::keypad_multiply == SDLK_KP_MULTIPLY);
static_assert(keys::keypad_minus == SDLK_KP_MINUS);
static_assert(keys::keypad_plus == SDLK_KP_PLUS);
static_assert(keys::keypad_enter == SDLK_KP_ENTER);
static_assert(keys::left_shift == SDLK_LSHIFT);
static_assert(keys::left_ctrl == SDLK_LCTRL);
static_assert(keys::left_alt == SDLK_LALT);
static_assert(keys::left_super == SDLK_LGUI);
static_assert(keys::right_shift == SDLK_RSHIFT);
static_assert(keys::right_ctrl == SDLK_RCTRL);
static_assert(keys::right_alt == SDLK_RALT);
static_assert(keys::right_super == SDLK_RGUI);

namespace {

constexpr Uint32 SUBSYSTEMS = SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS;

bool _greeting_allowed = false;
bool _started = false;
SDL_Window* _window = nullptr;
Surface _window_surface = Surface::borrow(nullptr);
SDL_Surface* _last_window_surface = nullptr;  ///< the SDL surface window_surface() last gave
bool _present_wanted = false;                 ///< see display_wants_present()
bool _text_input = false;                     ///< see text_input_started()
bool _pointer_captured = false;               ///< see follow_held_button()

[[noreturn]] void fail() { throw Error(SDL_GetError()); }

void start_input_filter();

// Takes what is written on stderr (descriptor 2) while it lives. The display libraries under SDL
// write their own lines there when a connection fails (the server's refusal, a Wayland
// complaint); the game says what happened in a line of its own instead. No other thread writes
// on stderr while the graphics layer starts.
class StderrCapture {
public:
    StderrCapture() {
        _file = ::memfd_create("stderr", MFD_CLOEXEC);
        if (_file < 0) return;
        std::fflush(stderr);
        _saved = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
        if (_saved < 0 || ::dup2(_file, 2) < 0) {
            if (_saved >= 0) ::close(_saved);
            ::close(_file);
            _saved = _file = -1;
        }
    }
    ~StderrCapture() { finish(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    /// Gives stderr back; the lines written meanwhile, blank ones left out, joined by "; ".
    std::string finish() {
        if (_file < 0) return {};
        std::fflush(stderr);
        ::dup2(_saved, 2);
        ::close(_saved);
        std::string text;
        char buffer[512];
        ssize_t got = 0;
        off_t at = 0;
        while (text.size() < 4096 && (got = ::pread(_file, buffer, sizeof buffer, at)) > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
            at += got;
        }
        ::close(_file);
        _saved = _file = -1;
        std::string lines;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
            if (!line.empty()) lines += (lines.empty() ? "" : "; ") + line;
            start = end + 1;
        }
        return lines;
    }

private:
    int _file = -1;
    int _saved = -1;
};

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool drivers_include(const std::string& drivers, const std::string& driver) {
    return ("," + drivers + ",").find("," + driver + ",") != std::string::npos;
}

// SDL needs a descriptor for each connection to the display (two to an X display), and hearing
// what the libraries under it say takes two more: with fewer to spare it fails in ways that tell
// nothing, or Xlib reaches the display without reading its authority file and is refused.
constexpr int DESCRIPTORS_TO_START = 4;
// A start that fails with fewer than this to spare is put down to the limit on them.
constexpr int DESCRIPTORS_TO_REACH_A_DISPLAY = 16;

// How many more descriptors the process could open now, counted up to `most`.
int spare_descriptors(int most) {
    std::vector<int> taken;
    for (int fd = 0; int(taken.size()) < most && (fd = ::fcntl(2, F_DUPFD_CLOEXEC, 0)) >= 0;) taken.push_back(fd);
    for (const int fd : taken) ::close(fd);
    return int(taken.size());
}

std::string out_of_descriptors() {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    const std::string display = environment("DISPLAY");
    return "out of file descriptors: the game may have only " + std::to_string(limit.rlim_cur) +
           " open (ulimit -n), too few to reach the display" + (display.empty() ? "" : " " + display);
}

// Why SDL could not start: said as what happened to the displays it tried. `wayland_left_out`
// says why Wayland was not tried, when it was left out of `drivers`.
std::string why_video_failed(const std::string& drivers, const std::string& captured,
                             const std::string& wayland_left_out) {
    const std::string display = environment("DISPLAY");
    std::string why;
    std::string unexplained = captured;
    if (drivers_include(drivers, "x11")) {
        if (display.empty()) {
            why = "DISPLAY is not set";
        } else {
            // SDL says only that x11 is "not available": connect once more to hear why.
            if (spare_descriptors(DESCRIPTORS_TO_REACH_A_DISPLAY) < DESCRIPTORS_TO_REACH_A_DISPLAY) {
                // Whatever the display said then may be a consequence (an authority file unread).
                why = out_of_descriptors();
                unexplained.clear();
            } else {
                StderrCapture capture;
                Display* connection = XOpenDisplay(nullptr);
                const std::string refusal = capture.finish();
                if (connection != nullptr) {
                    XCloseDisplay(connection);
                } else {
                    why = refusal.empty() ? "cannot connect to the display " + display
                                          : "the display " + display + " refused the connection: " + refusal;
                    if (!refusal.empty() && unexplained.starts_with(refusal)) unexplained.erase(0, refusal.size());
                    while (unexplained.starts_with("; ")) unexplained.erase(0, 2);
                }
            }
        }
    }
    if (drivers_include(drivers, "wayland")) {
        const std::string part = "the Wayland display " + internal::wayland_display_name() +
                                 " did not take the connection" + (unexplained.empty() ? "" : ": " + unexplained);
        why = why.empty() ? part : why + ", and " + part;
        unexplained.clear();
    }
    if (!wayland_left_out.empty()) why = why.empty() ? wayland_left_out : why + ", and " + wayland_left_out;
    if (why.empty()) why = SDL_GetError();
    if (!unexplained.empty()) why += ": " + unexplained;
    return why;
}

std::string without_driver(const std::string& drivers, const std::string& driver) {
    std::string kept;
    std::size_t start = 0;
    while (start <= drivers.size()) {
        std::size_t end = drivers.find(',', start);
        if (end == std::string::npos) end = drivers.size();
        const std::string name = drivers.substr(start, end - start);
        if (!name.empty() && SDL_strcasecmp(name.c_str(), driver.c_str()) != 0) kept += (kept.empty() ? "" : ",") + name;
        start = end + 1;
    }
    return kept;
}

// Why SDL must not try the Wayland display, or nothing when it may. Asked of the display
// itself, since SDL crashes on one that lacks what it needs.
std::string why_not_wayland() {
    StderrCapture capture;
    const std::optional<internal::WaylandCheck> check = internal::check_wayland_display();
    const std::string said = capture.finish();
    if (!check) return {};
    const std::string name = "the Wayland display " + internal::wayland_display_name();
    if (!check->reached) return name + " did not take the connection" + (said.empty() ? "" : ": " + said);
    if (!check->missing.empty()) return name + " offers " + check->missing + ", which SDL needs";
    return {};
}

}  // namespace

void set_greeting_allowed(bool allowed) { _greeting_allowed = allowed; }

void start() {
    if (_started) return;
    SDL_SetMainReady();
    if (spare_descriptors(DESCRIPTORS_TO_START) < DESCRIPTORS_TO_START) throw Error(out_of_descriptors());
    // Only drivers that show a window: without a display SDL would fall back to its offscreen
    // driver and run the game where nobody can see or quit it. Wayland is tried only where a
    // compositor is announced, since its library complains on stderr otherwise.
    // SDL_VIDEODRIVER in the environment still decides. SDL's Wayland driver crashes on a
    // compositor that lacks what it takes for granted (a headless one has no seat), so the
    // compositor is asked first, and one that lacks anything is left for the X display if any.
    const std::string asked = environment("SDL_VIDEODRIVER");
    std::string drivers = !asked.empty() ? asked : environment("WAYLAND_DISPLAY").empty() ? "x11" : "x11,wayland";
    std::string wayland_left_out;
    if (drivers_include(drivers, "wayland")) {
        wayland_left_out = why_not_wayland();
        if (!wayland_left_out.empty()) {
            drivers = without_driver(drivers, "wayland");
            // An X display there is the one that can show the game.
            if (drivers.empty() && !environment("DISPLAY").empty()) drivers = "x11";
            if (drivers.empty()) throw Error(wayland_left_out);
        }
    }
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
    // SDL grabs the pointer at each button press and lets it go at each release, a round trip
    // to the X server each; a flood of clicks then comes faster than they are read, and SDL
    // reads on without end, queueing without bound and dropping the keys and the close
    // requests behind them. The server's own grab of a pressed button already follows it out
    // of the window (see follow_held_button()). Not left to the environment: no setting may
    // bring that back.
    SDL_SetHintWithPriority(SDL_HINT_MOUSE_AUTO_CAPTURE, "0", SDL_HINT_OVERRIDE);
    StderrCapture capture;
    const bool started = SDL_Init(SUBSYSTEMS) == 0;
    const std::string captured = capture.finish();
    if (!started) throw Error(why_video_failed(drivers, captured, wayland_left_out));
    _started = true;
    start_input_filter();
    if (_greeting_allowed) {
        SDL_version version;
        SDL_GetVersion(&version);
        const char* driver = SDL_GetCurrentVideoDriver();
        std::printf("graphics layer: SDL %d.%d.%d, video driver %s\n", version.major, version.minor,
                    version.patch, driver ? driver : "none");
        std::fflush(stdout);
    }
}

namespace {

// Whether SDL_FRAMEBUFFER_ACCELERATION, as SDL reads it, forbids drawing through a renderer.
bool renderer_forbidden() {
    const char* hint = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    return hint != nullptr && (*hint == '0' || SDL_strcasecmp(hint, "false") == 0 || SDL_strcasecmp(hint, "software") == 0);
}

// Why an X window whose pixel layout SDL does not know has no surface.
std::string why_no_surface_in_layout(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return std::string("cannot make its surface: ") + SDL_GetError();
    Display* display = info.info.x11.display;
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, info.info.x11.window, &attributes);
    int opcode = 0;
    int event = 0;
    int error = 0;
    const std::string instead = renderer_forbidden() ? "SDL_FRAMEBUFFER_ACCELERATION keeps SDL from drawing through OpenGL"
                                : XQueryExtension(display, "GLX", &opcode, &event, &error)
                                    ? "SDL could not draw through OpenGL there either"
                                    : "it offers no OpenGL (GLX) for SDL to draw through instead";
    return std::string("the display ") + DisplayString(display) + " is " + std::to_string(attributes.depth) +
           " bits deep, a pixel layout SDL cannot draw in, and " + instead;
}

}  // namespace

void open_window(int width, int height) {
    if (_window != nullptr) throw Error("the window is already open");
    _window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, 0);
    if (_window == nullptr) fail();
    // SDL draws the window surface on its own where it knows the window's pixel layout: on X11
    // through X shared memory, in a fraction of a millisecond a frame. Otherwise (an X display
    // 30 or 8 bits deep; Wayland, where SDL has no way of its own) it can only show the surface
    // through a renderer, on X11 a software OpenGL texture, some 10 ms of CPU a frame. SDL reads
    // the choice when it first makes the surface; set at default priority, so that the
    // environment variable can still choose otherwise.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool own_layout = SDL_GetWindowPixelFormat(_window) != SDL_PIXELFORMAT_UNKNOWN &&
                            (driver == nullptr || std::strcmp(driver, "wayland") != 0);
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, own_layout ? "0" : "1", SDL_HINT_DEFAULT);
    // Made now, before the game loads anything: a window that cannot be drawn is found while
    // there is nothing to save yet.
    if (SDL_GetWindowSurface(_window) == nullptr) {
        const std::string why =
            own_layout ? std::string("cannot make its surface: ") + SDL_GetError() : why_no_surface_in_layout(_window);
        SDL_DestroyWindow(_window);
        _window = nullptr;
        throw Error(why);
    }
    // Taken once the surface is made: a renderer may have put a new X window in the old one's place.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(_window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11)
        internal::watch_window(info.info.x11.display, info.info.x11.window);
}

void set_title(std::string_view title) {
    if (_window != nullptr) SDL_SetWindowTitle(_window, std::string(title).c_str());
}

Surface& window_surface() {
    // Taken anew each time: SDL frees and replaces the window's surface when the window changes.
    SDL_Surface* surface = _window != nullptr ? SDL_GetWindowSurface(_window) : nullptr;
    if (surface == nullptr) throw Error(_window != nullptr ? SDL_GetError() : "no window is open");
    // A new surface holds none of what was shown; whatever is drawn on it must be shown anew.
    // The same surface keeps its wrapper, and with it the account of what changed since the
    // last present (Surface::note_changes).
    if (surface != _last_window_surface || _window_surface.sdl() != surface) {
        _present_wanted = true;
        _window_surface = Surface::borrow(surface);
    }
    _last_window_surface = surface;
    return _window_surface;
}

namespace {

// SDL takes a key's release followed at once by its press (two presses in one millisecond, as
// a program types them) for a held key's auto-repeat: it drops the release and flags the press
// as a repeat. The X server's own key events say what happened: SDL asks it for detectable
// auto-repeat, under which a held key sends presses alone, so a release means the key went up.
// They come through SDL's queue (window-system events), each just before what SDL made of it.
std::array<bool, 256> _x_key_up = [] {
    std::array<bool, 256> up{};
    up.fill(true);
    return up;
}();                                   ///< by X key code: its last X event was a release
bool _x_press_after_release = false;  ///< the X press just queued followed its key's release

// The X server's key event that SDL queued as a window-system event; nullptr for any other.
const XKeyEvent* x_key_of(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return nullptr;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    return x.type == KeyPress || x.type == KeyRelease ? &x.xkey : nullptr;
}

void note_x_key(const XKeyEvent& key) {
    bool& up = _x_key_up[key.keycode % _x_key_up.size()];
    _x_press_after_release = key.type == KeyPress && up;
    up = key.type == KeyRelease;
}

Event key_event(const SDL_KeyboardEvent& key) {
    const bool press = key.repeat == 0 || _x_press_after_release;
    _x_press_after_release = false;
    const EventType type = key.type == SDL_KEYUP ? EventType::key_release
                           : press               ? EventType::key_press
                                                 : EventType::key_repeat;
    return {.type = type, .key = key.keysym.sym, .modifiers = internal::modifiers_of(key.keysym.mod)};
}

MouseButton button_of(Uint8 sdl) {
    switch (sdl) {
    case SDL_BUTTON_LEFT: return MouseButton::left;
    case SDL_BUTTON_MIDDLE: return MouseButton::middle;
    case SDL_BUTTON_RIGHT: return MouseButton::right;
    case SDL_BUTTON_X1: return MouseButton::x1;
    case SDL_BUTTON_X2: return MouseButton::x2;
    default: return MouseButton::none;
    }
}

Event button_event(const SDL_MouseButtonEvent& button) {
    const MouseButton which = button_of(button.button);
    // Buttons past the fifth have no name a game could ask for.
    if (which == MouseButton::none) return {};
    return {.type = button.type == SDL_MOUSEBUTTONDOWN ? EventType::mouse_press : EventType::mouse_release,
            .button = which,
            .clicks = button.clicks,
            .x = button.x,
            .y = button.y};
}

Event wheel_event(const SDL_MouseWheelEvent& wheel) {
    // A step is a notch of the wheel: one event never brings more than a few.
    const auto steps = [](Sint32 n) { return static_cast<std::int16_t>(std::clamp<Sint32>(n, INT16_MIN, INT16_MAX)); };
    Event event{.type = EventType::mouse_wheel, .wheel_x = steps(wheel.x), .wheel_y = steps(wheel.y)};
#if SDL_VERSION_ATLEAST(2, 26, 0)
    event.x = wheel.mouseX;
    event.y = wheel.mouseY;
#else
    // Older SDL does not say where the pointer was; where it is now is the nearest there is.
    SDL_GetMouseState(&event.x, &event.y);
#endif
    return event;
}

Event text_event(const SDL_TextInputEvent& text) {
    Event event{.type = EventType::text};
    static_assert(sizeof event.text >= sizeof text.text);
    // SDL ends the text with a NUL inside its buffer; the copy keeps the rest of ours zero.
    std::memcpy(event.text, text.text, ::strnlen(text.text, sizeof text.text - 1));
    return event;
}

// Follows a button held out of the window, as SDL no longer grabs the pointer at each press
// (see start()): the pointer is grabbed only once it has left with a button down, and let go
// with the last button, so a click in the window costs the display nothing.
void follow_held_button(const SDL_Event& event) {
    const bool held = SDL_GetMouseState(nullptr, nullptr) != 0;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_LEAVE && held && !_pointer_captured) {
        _pointer_captured = SDL_CaptureMouse(SDL_TRUE) == 0;
    } else if (event.type == SDL_MOUSEBUTTONUP && !held && _pointer_captured) {
        SDL_CaptureMouse(SDL_FALSE);
        _pointer_captured = false;
    }
}

// Sees each event as SDL makes it, before it is queued. The display's events are made on the
// game's thread, where SDL's mouse state is that of the event; a close request may come from
// the thread that hands signals over, and passes untouched.
int SDLCALL filter_event(void*, SDL_Event* event) {
    if (event->type == SDL_SYSWMEVENT) return x_key_of(*event) != nullptr;  // the rest is not read
    if (event->type == SDL_WINDOWEVENT || event->type == SDL_MOUSEBUTTONUP) follow_held_button(*event);
    return 1;
}

void start_input_filter() {
    _pointer_captured = false;
    _x_key_up.fill(true);
    _x_press_after_release = false;
    SDL_SetEventFilter(filter_event, nullptr);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

// Adds what a screen is to make of one of SDL's events.
void translate(const SDL_Event& event, std::vector<Event>& out) {
    switch (event.type) {
    case SDL_QUIT: out.push_back({EventType::close_request, 0}); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: out.push_back(key_event(event.key)); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: out.push_back(button_event(event.button)); break;
    case SDL_MOUSEMOTION:
        out.push_back({.type = EventType::mouse_motion,
                       .x = event.motion.x,
                       .y = event.motion.y,
                       .dx = event.motion.xrel,
                       .dy = event.motion.yrel});
        break;
    case SDL_MOUSEWHEEL: out.push_back(wheel_event(event.wheel)); break;
    case SDL_TEXTINPUT:
        // SDL composes text from the start, unasked; it is handed on only when wanted.
        out.push_back(_text_input ? text_event(event.text) : Event{});
        break;
    case SDL_WINDOWEVENT:
        // Without a compositor the server keeps no copy of a window's pixels: what was
        // covered or hidden must be presented again, though nothing was drawn since.
        switch (event.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: _present_wanted = true; break;
        default: break;
        }
        // The window's close button also arrives as a window event; with one window SDL
        // follows it with SDL_QUIT, so only that one asks to close.
        out.push_back({event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ? EventType::focus_gained
                       : event.window.event == SDL_WINDOWEVENT_FOCUS_LOST ? EventType::focus_lost
                                                                          : EventType::other,
                       0});
        break;
    case SDL_SYSWMEVENT:
        // Only read for the key events SDL makes of it: a screen has nothing to do with it.
        if (const XKeyEvent* key = x_key_of(event)) note_x_key(*key);
        break;
    default: out.push_back({EventType::other, 0}); break;
    }
}

}  // namespace

void take_events(std::vector<Event>& out) {
    out.clear();
    // The display is read once, then what that queued is taken: SDL_PollEvent reads it again
    // for each event, and while events come faster than they are taken it would never return,
    // and nothing else of the frame would happen. What comes meanwhile waits for the next call.
    SDL_PumpEvents();
    SDL_Event batch[64];
    int taken = 0;
    // A window-system event's message lives until the next take from the queue: each batch is
    // translated before the next is taken.
    while ((taken = SDL_PeepEvents(batch, int(std::size(batch)), SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0) {
        for (int i = 0; i < taken; ++i) translate(batch[i], out);
    }
}

void start_text_input() {
    SDL_StartTextInput();
    _text_input = true;
}

void stop_text_input() {
    SDL_StopTextInput();
    _text_input = false;
}

bool text_input_started() { return _text_input; }

bool wait_for_event(std::uint32_t ms) {
    // With no event given, SDL only looks: the event stays queued. On X11 SDL waits on the
    // display's connection, so an event wakes it at once.
    return SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<std::uint32_t>(ms, INT32_MAX))) != 0;
}

TimeSource clock_woken_by_input() {
    return {[] { return static_cast<std::uint64_t>(SDL_GetPerformanceCounter()); },
            static_cast<std::uint64_t>(SDL_GetPerformanceFrequency()), wait_for_event};
}

bool display_wants_present() { return _present_wanted; }

void present() {
    if (_window == nullptr) {
        _present_wanted = false;
        return;
    }
    // A failure here means SDL has just replaced the surface; the next frame takes the new one,
    // and shows it whether or not anything is drawn on it.
    _present_wanted = SDL_UpdateWindowSurface(_window) != 0;
}

void present(std::span<const Rect> areas) {
    if (_window == nullptr || _present_wanted) {
        present();
        return;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(_window);
    if (surface == nullptr) {
        _present_wanted = true;
        return;
    }
    const Rect whole{0, 0, surface->w, surface->h};
    static std::vector<SDL_Rect> rects;  // kept, so a frame allocates nothing
    rects.clear();
    for (const Rect area : areas) {
        const Rect cut = intersection(area, whole);
        if (!cut.empty()) rects.push_back({cut.x, cut.y, cut.w, cut.h});
    }
    if (rects.empty()) return;
    _present_wanted = SDL_UpdateWindowSurfaceRects(_window, rects.data(), int(rects.size())) != 0;
}

void shut_down() {
    internal::close_audio();
    internal::watch_window(nullptr, 0);
    _window_surface = Surface::borrow(nullptr);
    _last_window_surface = nullptr;
    _present_wanted = false;
    _pointer_captured = false;
    if (_window != nullptr) {
        SDL_DestroyWindow(_window);
        _window = nullptr;
    }
    if (_started) {
        SDL_Quit();
        _started = false;
    }
}

}  // namespace gfx
