// The platform side: events as the program sees them, held keys, start-up failures, and the
// window itself when a display is there.
#include "tarvelune/graphics/platform.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "tarvelune/graphics/draw.hpp"
#include "tests/graphics/event_printer.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/sdl_events.hpp"

namespace {

using gfx::Event;
using gfx::EventType;
namespace keys = gfx::keys;
namespace sdl = support::sdl;
using support::ScopedEnv;

// SDL's event queue alone needs no display, so events can be posted as the system would.
class Events : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    void TearDown() override {
        gfx::set_held_key_query({});
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }

    static void post(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
};

// A held key's repeats are key_repeat events of their own, so that a screen looking only at
// key_press acts once per press.
TEST_F(Events, ComeInOrderWithKeySymbolsAndRepeatsApartFromPresses) {
    // On an AZERTY keyboard Z sits where QWERTY has W, and Q where it has A: the symbol counts.
    post(sdl::key(SDL_KEYDOWN, SDLK_z, {.place = SDL_SCANCODE_W}));
    post(sdl::key(SDL_KEYDOWN, SDLK_z, {.place = SDL_SCANCODE_W, .repeat = 1}));
    post(sdl::key(SDL_KEYDOWN, SDLK_z, {.place = SDL_SCANCODE_W, .repeat = 1}));
    post(sdl::key(SDL_KEYUP, SDLK_z, {.place = SDL_SCANCODE_W}));
    post(sdl::key(SDL_KEYDOWN, SDLK_q, {.place = SDL_SCANCODE_A}));
    post(sdl::window(SDL_WINDOWEVENT_CLOSE));
    post(sdl::plain(SDL_MOUSEMOTION));
    post(sdl::plain(SDL_QUIT));
    post(sdl::key(SDL_KEYDOWN, SDLK_ESCAPE, {.place = SDL_SCANCODE_ESCAPE}));
    post(sdl::key(SDL_KEYDOWN, SDLK_UP, {.place = SDL_SCANCODE_UP}));

    std::vector<Event> events{{EventType::key_press, keys::r}};  // left from before: replaced
    gfx::take_events(events);
    const std::vector<Event> expected{
        {EventType::key_press, keys::z},     {EventType::key_repeat, keys::z},    {EventType::key_repeat, keys::z},
        {EventType::key_release, keys::z},   {EventType::key_press, keys::q},     {EventType::other, 0},
        {EventType::mouse_motion, 0},        {EventType::close_request, 0},       {EventType::key_press, keys::escape},
        {EventType::key_press, keys::up},
    };
    EXPECT_EQ(events, expected);

    gfx::take_events(events);
    EXPECT_TRUE(events.empty());
}

// Without a compositor the window's pixels are lost when it is covered or hidden: the window
// events that say so ask for the picture to be shown again; the others do not. The focus coming
// and going is told to the game, so it can pause; the rest is only "other".
TEST_F(Events, WindowEventsThatLoseThePictureAskForAPresent) {
    struct Case {
        Uint8 window_event;
        bool asks;
        EventType type = EventType::other;
    };
    for (const Case c : {Case{SDL_WINDOWEVENT_EXPOSED, true}, Case{SDL_WINDOWEVENT_SHOWN, true},
                         Case{SDL_WINDOWEVENT_RESTORED, true}, Case{SDL_WINDOWEVENT_SIZE_CHANGED, true, EventType::window_resized},
                         Case{SDL_WINDOWEVENT_MOVED, false},
                         Case{SDL_WINDOWEVENT_FOCUS_GAINED, false, EventType::focus_gained},
                         Case{SDL_WINDOWEVENT_FOCUS_LOST, false, EventType::focus_lost},
                         Case{SDL_WINDOWEVENT_ENTER, false}, Case{SDL_WINDOWEVENT_MINIMIZED, false}}) {
        SCOPED_TRACE(int(c.window_event));
        post(sdl::window(c.window_event));
        std::vector<Event> events;
        gfx::take_events(events);
        EXPECT_EQ(events, (std::vector<Event>{{c.type, 0}}));
        EXPECT_EQ(gfx::display_wants_present(), c.asks);
        gfx::present();  // with no window to show, it forgets the request
        EXPECT_FALSE(gfx::display_wants_present());
    }
}

// A new size comes once, with the size: SDL says it twice when the window manager made it.
TEST_F(Events, ANewSizeComesOnceWithTheSize) {
    SDL_Event resized = sdl::window(SDL_WINDOWEVENT_RESIZED);
    resized.window.data1 = 800;
    resized.window.data2 = 500;
    SDL_Event size_changed = resized;
    size_changed.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    post(resized);
    post(size_changed);
    std::vector<Event> events;
    gfx::take_events(events);
    EXPECT_EQ(events, (std::vector<Event>{{EventType::other, 0},
                                          {.type = EventType::window_resized, .width = 800, .height = 500}}));
    gfx::present();
}

// The frame loop waits on input: an event already queued ends the wait at once, and stays
// queued for take_events.
TEST_F(Events, WaitingEndsOnAQueuedEventAndLeavesItQueued) {
    EXPECT_FALSE(gfx::wait_for_event(0));
    post(sdl::key(SDL_KEYDOWN, SDLK_e, {.place = SDL_SCANCODE_E}));
    EXPECT_TRUE(gfx::wait_for_event(60'000));
    EXPECT_TRUE(gfx::wait_for_event(60'000));
    std::vector<Event> events;
    gfx::take_events(events);
    EXPECT_EQ(events, (std::vector<Event>{{EventType::key_press, keys::e}}));
}

TEST_F(Events, HeldKeysComeFromTheTestQueryUntilItIsCleared) {
    gfx::set_held_key_query([](gfx::Key key) { return key == keys::left || key == keys::z; });
    EXPECT_TRUE(gfx::key_held(keys::left));
    EXPECT_TRUE(gfx::key_held(keys::z));
    EXPECT_FALSE(gfx::key_held(keys::right));
    gfx::set_held_key_query({});
    // Back to the keyboard, where nothing is pressed.
    EXPECT_FALSE(gfx::key_held(keys::left));
    EXPECT_FALSE(gfx::key_held(keys::z));
    EXPECT_FALSE(gfx::key_held(-12345));
}

TEST(Start, AnUnusableVideoDriverIsAnErrorAndPrintsNothing) {
    ScopedEnv driver("SDL_VIDEODRIVER", "nonexistent");
    gfx::set_greeting_allowed(true);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    try {
        gfx::start();
        ADD_FAILURE() << "start() succeeded";
    } catch (const gfx::Error& error) {
        EXPECT_NE(std::string(error.what()), "");
    }
    gfx::shut_down();
    gfx::set_greeting_allowed(false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Start, NothingStartedIsHarmless) {
    gfx::shut_down();
    gfx::shut_down();
    gfx::set_title("nothing to name");
    gfx::present();
    EXPECT_THROW(gfx::window_surface(), gfx::Error);
}

// These need a display (the test script provides one); elsewhere they are skipped.
class Window : public testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') GTEST_SKIP() << "no display";
    }
    void TearDown() override {
        gfx::shut_down();
        gfx::set_greeting_allowed(false);
    }

    // The one window there is; SDL numbers windows from 1.
    static SDL_Window* the_window() {
        for (Uint32 id = 1; id < 100; ++id) {
            if (SDL_Window* window = SDL_GetWindowFromID(id)) return window;
        }
        return nullptr;
    }
};

TEST_F(Window, OpensPlainAtTheAskedSizeAndSaysNothing) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    gfx::start();
    gfx::open_window(1280, 720);
    gfx::set_title("Tarvelune");
    SDL_Window* window = the_window();
    ASSERT_NE(window, nullptr);
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Tarvelune");
    const Uint32 flags = SDL_GetWindowFlags(window);
    EXPECT_EQ(flags & (SDL_WINDOW_RESIZABLE | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_HIDDEN), 0U);
    EXPECT_THROW(gfx::open_window(640, 480), gfx::Error);

    for (int frame = 0; frame < 3; ++frame) {
        gfx::Surface& surface = gfx::window_surface();
        ASSERT_EQ(surface.width(), 1280);
        ASSERT_EQ(surface.height(), 720);
        gfx::fill(surface, {0, 0, 0});
        gfx::fill_circle(surface, {255, 50, 50}, 640, 180, 10);
        EXPECT_EQ(surface.pixel(640, 180), (gfx::Color{255, 50, 50}));
        gfx::present();
        std::vector<Event> events;
        gfx::take_events(events);
    }
    gfx::shut_down();
    gfx::shut_down();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(Window, GreetsWithOneLineWhenAllowed) {
    gfx::set_greeting_allowed(true);
    testing::internal::CaptureStdout();
    gfx::start();
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::regex_match(said, std::regex("graphics layer: SDL [0-9]+\\.[0-9]+\\.[0-9]+, video driver [a-z0-9_]+\n")))
        << said;
}

}  // namespace
