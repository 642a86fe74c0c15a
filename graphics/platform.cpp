// The graphics layer's start and end. The window is window.cpp's, the events events.cpp's, the
// display under SDL display_system.cpp's, sound audio.cpp's, game pads gamepad.cpp's, and what the window and the events
// keep between calls internal::PlatformState.
#include "tarvelune/graphics/platform.hpp"

#include <cstdio>

// The program has its own main(); SDL must not rename it.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include "internal/audio_output.hpp"
#include "internal/display_system.hpp"
#include "internal/gamepads.hpp"
#include "internal/input_filter.hpp"
#include "internal/platform_state.hpp"
#include "internal/sdl_access.hpp"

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
// needs. Not ours to free: the leak checker of sanitizer builds is told to pass over them. Said
// here, beside start(), since a program that starts the graphics layer always links this file:
// a file of the static library that nothing calls into would be left out.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace gfx {
namespace {

using internal::_platform;

constexpr Uint32 SUBSYSTEMS = SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS;

}  // namespace

void set_greeting_allowed(bool allowed) { _platform.greeting_allowed = allowed; }

void start() {
    if (_platform.started) return;
    SDL_SetMainReady();
    internal::leave_the_pointer_ungrabbed();
    internal::start_video(SUBSYSTEMS);
    _platform.started = true;
    // Game pads are a bonus: a machine where SDL cannot watch for them plays without any.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    internal::start_input_filter();
    if (_platform.greeting_allowed) {
        SDL_version version;
        SDL_GetVersion(&version);
        const char* driver = SDL_GetCurrentVideoDriver();
        std::printf("graphics layer: SDL %d.%d.%d, video driver %s\n", version.major, version.minor,
                    version.patch, driver ? driver : "none");
        std::fflush(stdout);
    }
}

void shut_down() {
    internal::close_audio();
    internal::close_pads();
    internal::watch_game_window(nullptr);
    _platform.window_surface = internal::borrow_surface(nullptr);
    _platform.last_window_surface = nullptr;
    _platform.present_wanted = false;
    _platform.pointer_captured = false;
    if (_platform.window != nullptr) {
        SDL_DestroyWindow(_platform.window);
        _platform.window = nullptr;
    }
    if (_platform.started) {
        SDL_Quit();
        _platform.started = false;
    }
}

}  // namespace gfx
