#include "tarvelune/graphics/platform.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

// The program has its own main(); SDL must not rename it.
#define SDL_MAIN_HANDLED
#include <SDL.h>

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
// a window. Not ours to free: the leak checker of sanitizer builds is told to pass over them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace gfx {

static_assert(keys::escape == SDLK_ESCAPE);
static_assert(keys::d == SDLK_d);
static_assert(keys::e == SDLK_e);
static_assert(keys::q == SDLK_q);
static_assert(keys::r == SDLK_r);
static_assert(keys::s == SDLK_s);
static_assert(keys::z == SDLK_z);
static_assert(keys::right == SDLK_RIGHT);
static_assert(keys::left == SDLK_LEFT);
static_assert(keys::down == SDLK_DOWN);
static_assert(keys::up == SDLK_UP);

namespace {

constexpr Uint32 SUBSYSTEMS = SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS;

bool _greeting_allowed = false;
bool _started = false;
SDL_Window* _window = nullptr;
Surface _window_surface = Surface::borrow(nullptr);
std::function<bool(Key)> _held_key_query;
SDL_Surface* _last_window_surface = nullptr;  ///< the SDL surface window_surface() last gave
bool _present_wanted = false;                 ///< see display_wants_present()

[[noreturn]] void fail() { throw Error(SDL_GetError()); }

}  // namespace

void set_greeting_allowed(bool allowed) { _greeting_allowed = allowed; }

void start() {
    if (_started) return;
    SDL_SetMainReady();
    // Only drivers that show a window: without a display SDL would fall back to its offscreen
    // driver and run the game where nobody can see or quit it. Wayland is tried only where a
    // compositor is announced, since its library complains on stderr otherwise. Set at default
    // priority, so SDL_VIDEODRIVER in the environment still decides.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, std::getenv("WAYLAND_DISPLAY") ? "x11,wayland" : "x11",
                            SDL_HINT_DEFAULT);
    if (SDL_Init(SUBSYSTEMS) != 0) {
        const char* display = std::getenv("DISPLAY");
        throw Error(std::string(SDL_GetError()) +
                    (display == nullptr || *display == '\0' ? " (DISPLAY is not set)" : ""));
    }
    _started = true;
    if (_greeting_allowed) {
        SDL_version version;
        SDL_GetVersion(&version);
        const char* driver = SDL_GetCurrentVideoDriver();
        std::printf("graphics layer: SDL %d.%d.%d, video driver %s\n", version.major, version.minor,
                    version.patch, driver ? driver : "none");
        std::fflush(stdout);
    }
}

void open_window(int width, int height) {
    if (_window != nullptr) throw Error("the window is already open");
    // Without this hint SDL on X11 shows the window surface through a software OpenGL texture,
    // some 10 ms of CPU a frame; X shared memory does it in a fraction of one. Set at default
    // priority, so the environment variable can still choose otherwise.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    _window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, 0);
    if (_window == nullptr) fail();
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

void take_events(std::vector<Event>& out) {
    out.clear();
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
        case SDL_QUIT: out.push_back({EventType::close_request, 0}); break;
        case SDL_KEYDOWN:
            if (event.key.repeat == 0) out.push_back({EventType::key_press, event.key.keysym.sym});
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
            out.push_back({EventType::other, 0});
            break;
        default: out.push_back({EventType::other, 0}); break;
        }
    }
}

bool wait_for_event(std::uint32_t ms) {
    // With no event given, SDL only looks: the event stays queued. On X11 SDL waits on the
    // display's connection, so an event wakes it at once.
    return SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<std::uint32_t>(ms, INT32_MAX))) != 0;
}

TimeSource clock_woken_by_input() {
    return {[] { return static_cast<std::uint64_t>(SDL_GetPerformanceCounter()); },
            static_cast<std::uint64_t>(SDL_GetPerformanceFrequency()), wait_for_event};
}

bool key_held(Key key) {
    if (_held_key_query) return _held_key_query(key);
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    const SDL_Scancode code = SDL_GetScancodeFromKey(key);
    return state != nullptr && code > SDL_SCANCODE_UNKNOWN && code < count && state[code] != 0;
}

void set_held_key_query(std::function<bool(Key)> query) { _held_key_query = std::move(query); }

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
    _window_surface = Surface::borrow(nullptr);
    _last_window_surface = nullptr;
    _present_wanted = false;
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
