/** @file What the window, its events and the keyboard keep between calls, all in one place. */
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "tarvelune/graphics/keys.hpp"
#include "tarvelune/graphics/surface.hpp"
#include "sdl_access.hpp"

struct SDL_Window;
struct SDL_Surface;

namespace gfx::internal {

/// The graphics layer's state between calls: one per process, as there is one window.
/// shut_down() puts back what a new start() expects.
struct PlatformState {
    // Starting
    bool greeting_allowed = false;  ///< see set_greeting_allowed()
    bool started = false;           ///< SDL is started: start() ran and shut_down() has not

    // The window
    SDL_Window* window = nullptr;
    Surface window_surface = internal::borrow_surface(nullptr);  ///< wraps the SDL surface window_surface() last gave
    SDL_Surface* last_window_surface = nullptr;         ///< that SDL surface
    bool present_wanted = false;                        ///< see display_wants_present()

    // Input
    std::function<bool(Key)> held_key_query;  ///< see set_held_key_query()
    bool text_input = false;                  ///< see text_input_started()
    bool pointer_captured = false;            ///< see follow_held_button() in input_filter.cpp
    /// By X key code: its last X event was a release (see x_key_releases.hpp).
    std::array<bool, 256> x_key_up = [] {
        std::array<bool, 256> up{};
        up.fill(true);
        return up;
    }();
    bool x_press_after_release = false;  ///< the X press just queued followed its key's release
    std::vector<std::int32_t> pads;  ///< the ids of the pads plugged in and opened, in the order they came
    std::function<void()> wake_on_event;  ///< see on_event_queued()
};

/// The one state of the graphics layer.
extern PlatformState _platform;

}  // namespace gfx::internal
