// Posts a click and a key through SDL itself and reads them back as the engine's events.
// Exits 0 when they come as expected; needs no display (run with SDL_VIDEODRIVER=offscreen).
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <tarvelune/graphics/platform.hpp>

static_assert(gfx::keys::enter == SDLK_RETURN);

int main() {
    gfx::start();
    gfx::open_window(320, 200);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_RIGHT;
    click.button.clicks = 1;
    click.button.x = 12;
    click.button.y = 34;
    SDL_Event key{};
    key.type = SDL_KEYUP;
    key.key.keysym.sym = SDLK_RETURN;
    key.key.keysym.mod = KMOD_LCTRL;
    SDL_PushEvent(&click);
    SDL_PushEvent(&key);

    std::vector<gfx::Event> events;
    gfx::take_events(events);
    const std::vector<gfx::Event> expected{
        {.type = gfx::EventType::mouse_press, .button = gfx::MouseButton::right, .clicks = 1, .x = 12, .y = 34},
        {.type = gfx::EventType::key_release, .key = gfx::keys::enter, .modifiers = gfx::mods::ctrl},
    };
    gfx::shut_down();
    // Whatever else the offscreen window queued first (shown, exposed) is not ours to check.
    if (events.size() < expected.size() ||
        !std::equal(expected.rbegin(), expected.rend(), events.rbegin())) {
        std::fprintf(stderr, "sdl_beside_engine: the engine's events are not the ones SDL was given\n");
        return 1;
    }
    return 0;
}
