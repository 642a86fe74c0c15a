// The one window: opened, titled, its surface taken for each frame and shown.
#include "tarvelune/graphics/platform.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include "internal/display_system.hpp"
#include "internal/platform_state.hpp"
#include "internal/sdl_access.hpp"

namespace gfx {
namespace {

using internal::_platform;

[[noreturn]] void fail() { throw Error(SDL_GetError()); }

}  // namespace

void open_window(int width, int height, const WindowOptions& options) {
    if (_platform.window != nullptr) throw Error("the window is already open");
    // Full screen at the desktop's size: a drawing in software has no use for another display
    // mode, and changing it would leave the player's desktop changed if the game died.
    const Uint32 flags = (options.resizable ? Uint32(SDL_WINDOW_RESIZABLE) : 0u) |
                         (options.fullscreen ? Uint32(SDL_WINDOW_FULLSCREEN_DESKTOP) : 0u);
    _platform.window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, flags);
    if (_platform.window == nullptr) fail();
    if (options.resizable && (options.min_width > 0 || options.min_height > 0))
        SDL_SetWindowMinimumSize(_platform.window, std::max(options.min_width, 1), std::max(options.min_height, 1));
    // SDL draws the window surface on its own where it knows the window's pixel layout: on X11
    // through X shared memory, in a fraction of a millisecond a frame. Otherwise (an X display
    // 30 or 8 bits deep; Wayland, where SDL has no way of its own) it can only show the surface
    // through a renderer, on X11 a software OpenGL texture, some 10 ms of CPU a frame. SDL reads
    // the choice when it first makes the surface; set at default priority, so that the
    // environment variable can still choose otherwise.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool own_layout = SDL_GetWindowPixelFormat(_platform.window) != SDL_PIXELFORMAT_UNKNOWN &&
                            (driver == nullptr || std::strcmp(driver, "wayland") != 0);
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, own_layout ? "0" : "1", SDL_HINT_DEFAULT);
    // Made now, before the game loads anything: a window that cannot be drawn is found while
    // there is nothing to save yet.
    if (SDL_GetWindowSurface(_platform.window) == nullptr) {
        const std::string why = own_layout ? std::string("cannot make its surface: ") + SDL_GetError()
                                           : internal::why_no_surface_in_layout(_platform.window);
        SDL_DestroyWindow(_platform.window);
        _platform.window = nullptr;
        throw Error(why);
    }
    internal::watch_game_window(_platform.window);
}

void set_fullscreen(bool fullscreen) {
    if (_platform.window == nullptr) return;
    if (SDL_SetWindowFullscreen(_platform.window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) fail();
    // The picture is drawn anew at whatever size the window has once the window manager has
    // done, which the resize event says.
    _platform.present_wanted = true;
}

bool fullscreen() {
    return _platform.window != nullptr && (SDL_GetWindowFlags(_platform.window) & SDL_WINDOW_FULLSCREEN) != 0;
}

WindowSize window_size() {
    if (_platform.window == nullptr) return {};
    WindowSize size;
    SDL_GetWindowSize(_platform.window, &size.width, &size.height);
    return size;
}

void set_title(std::string_view title) {
    if (_platform.window != nullptr) SDL_SetWindowTitle(_platform.window, std::string(title).c_str());
}

Surface& window_surface() {
    // Taken anew each time: SDL frees and replaces the window's surface when the window changes.
    SDL_Surface* surface = _platform.window != nullptr ? SDL_GetWindowSurface(_platform.window) : nullptr;
    if (surface == nullptr) throw Error(_platform.window != nullptr ? SDL_GetError() : "no window is open");
    // A new surface holds none of what was shown; whatever is drawn on it must be shown anew.
    // The same surface keeps its wrapper, and with it the account of what changed since the
    // last present (Surface::note_changes).
    if (surface != _platform.last_window_surface || internal::sdl_surface(_platform.window_surface) != surface) {
        _platform.present_wanted = true;
        _platform.window_surface = internal::borrow_surface(surface);
    }
    _platform.last_window_surface = surface;
    return _platform.window_surface;
}

bool display_wants_present() { return _platform.present_wanted; }

void present() {
    if (_platform.window == nullptr) {
        _platform.present_wanted = false;
        return;
    }
    // A failure here means SDL has just replaced the surface; the next frame takes the new one,
    // and shows it whether or not anything is drawn on it.
    _platform.present_wanted = SDL_UpdateWindowSurface(_platform.window) != 0;
}

void present(std::span<const Rect> areas) {
    if (_platform.window == nullptr || _platform.present_wanted) {
        present();
        return;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(_platform.window);
    if (surface == nullptr) {
        _platform.present_wanted = true;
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
    _platform.present_wanted = SDL_UpdateWindowSurfaceRects(_platform.window, rects.data(), int(rects.size())) != 0;
}

}  // namespace gfx
