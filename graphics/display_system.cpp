// The desktop's display: SDL started on an X11 or a Wayland one, and the game's window watched there.
#include "internal/display_system.hpp"

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_syswm.h>

#include "tarvelune/graphics/platform.hpp"
#include "tarvelune/system/descriptor_limit.hpp"
#include "tarvelune/system/stderr_capture.hpp"
#include "internal/display_failure.hpp"
#include "internal/display_window.hpp"
#include "internal/video_drivers.hpp"

namespace gfx::internal {

void start_video(std::uint32_t subsystems) {
    if (sys::spare_descriptors(DESCRIPTORS_TO_START) < DESCRIPTORS_TO_START)
        throw Error(out_of_descriptors_for_the_display());
    const VideoDrivers chosen = choose_video_drivers();
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, chosen.drivers.c_str(), SDL_HINT_OVERRIDE);
    sys::StderrCapture capture;
    const bool started = SDL_Init(subsystems) == 0;
    const std::string captured = capture.finish();
    if (!started) throw Error(why_video_failed(chosen.drivers, captured, chosen.wayland_left_out));
}

void watch_game_window(SDL_Window* window) {
    if (window == nullptr) {
        watch_window(nullptr, 0);
        return;
    }
    // Taken once the surface is made: a renderer may have put a new X window in the old one's place.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11)
        watch_window(info.info.x11.display, info.info.x11.window);
}

}  // namespace gfx::internal
