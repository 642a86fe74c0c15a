// Input as a game gets it: every kind of SDL input event, posted as the system would, comes out
// of take_events() in the engine's own terms, and the named keys are the keys SDL means.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstring>
#include <deque>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "tarvelune/graphics/event.hpp"
#include "tarvelune/graphics/keys.hpp"
#include "tarvelune/graphics/platform.hpp"
#include "tests/graphics/event_printer.hpp"
#include "tests/support/sdl_events.hpp"

namespace {

using gfx::Event;
using gfx::EventType;
using gfx::MouseButton;
namespace keys = gfx::keys;
namespace mods = gfx::mods;
namespace sdl = support::sdl;

Event text_event(const char* text) {
    Event event{.type = EventType::text};
    std::strncpy(event.text, text, sizeof event.text - 1);
    return event;
}

struct Case {
    const char* name;
    SDL_Event sdl;
    Event expected;

    friend void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }
};

// SDL's event queue alone needs no display, so events can be posted as the system would.
class Input : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    void TearDown() override {
        gfx::stop_text_input();
        SDL_SetModState(KMOD_NONE);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }

    // What take_events() makes of this one SDL event.
    static std::vector<Event> taken(SDL_Event event) {
        EXPECT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        std::vector<Event> events;
        gfx::take_events(events);
        return events;
    }
};

class EachEvent : public Input, public testing::WithParamInterface<Case> {};

TEST_P(EachEvent, ComesInTheEnginesTerms) {
    gfx::start_text_input();
    EXPECT_EQ(taken(GetParam().sdl), std::vector<Event>{GetParam().expected});
}

const std::string LONGEST_TEXT(31, 'x');          // SDL's text buffer, less its NUL
const std::string ACCENTS = "\xc3\xa9t\xc3\xa9 \xe2\x82\xac";  // "été €"

INSTANTIATE_TEST_SUITE_P(
    Sdl, EachEvent,
    testing::Values(
        // Keys: presses, the repeats of a held key apart from them, releases; the modifiers
        // held come along (the farm's keys stay the same key with Shift or Caps Lock on).
        Case{"Press", sdl::key(SDL_KEYDOWN, SDLK_z), {.type = EventType::key_press, .key = keys::z}},
        Case{"PressWithShiftAndCapsLock", sdl::key(SDL_KEYDOWN, SDLK_z, {.mod = KMOD_LSHIFT | KMOD_CAPS}),
             {.type = EventType::key_press, .key = keys::z, .modifiers = mods::shift | mods::caps_lock}},
        Case{"Repeat", sdl::key(SDL_KEYDOWN, SDLK_BACKSPACE, {.repeat = 1}),
             {.type = EventType::key_repeat, .key = keys::backspace}},
        Case{"RepeatWithCtrl", sdl::key(SDL_KEYDOWN, SDLK_LEFT, {.mod = KMOD_RCTRL, .repeat = 3}),
             {.type = EventType::key_repeat, .key = keys::left, .modifiers = mods::ctrl}},
        Case{"Release", sdl::key(SDL_KEYUP, SDLK_KP_ENTER, {.mod = KMOD_NUM}),
             {.type = EventType::key_release, .key = keys::keypad_enter, .modifiers = mods::num_lock}},
        Case{"ReleaseOfAModifier", sdl::key(SDL_KEYUP, SDLK_LALT),
             {.type = EventType::key_release, .key = keys::left_alt}},
        // Buttons: all five, pressed and released, with the pointer's place and the clicks.
        Case{"LeftPress", sdl::button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 640, 360),
             {.type = EventType::mouse_press, .button = MouseButton::left, .clicks = 1, .x = 640, .y = 360}},
        Case{"LeftDoubleClick", sdl::button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 3, 4, 2),
             {.type = EventType::mouse_press, .button = MouseButton::left, .clicks = 2, .x = 3, .y = 4}},
        Case{"MiddleRelease", sdl::button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 0, 719),
             {.type = EventType::mouse_release, .button = MouseButton::middle, .clicks = 1, .x = 0, .y = 719}},
        Case{"RightPress", sdl::button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1279, 0),
             {.type = EventType::mouse_press, .button = MouseButton::right, .clicks = 1, .x = 1279, .y = 0}},
        Case{"X1Press", sdl::button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 10, 20),
             {.type = EventType::mouse_press, .button = MouseButton::x1, .clicks = 1, .x = 10, .y = 20}},
        Case{"X2Release", sdl::button(SDL_MOUSEBUTTONUP, SDL_BUTTON_X2, 10, 20),
             {.type = EventType::mouse_release, .button = MouseButton::x2, .clicks = 1, .x = 10, .y = 20}},
        // A button held while the pointer leaves the window goes on being followed there.
        Case{"ReleaseOutsideTheWindow", sdl::button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, -5, 800),
             {.type = EventType::mouse_release, .button = MouseButton::left, .clicks = 1, .x = -5, .y = 800}},
        Case{"UnnamedButton", sdl::button(SDL_MOUSEBUTTONDOWN, 6, 10, 20), {}},
        // The pointer's moves, and the wheel where the pointer is.
        Case{"Motion", sdl::motion(100, 200, -3, 7),
             {.type = EventType::mouse_motion, .x = 100, .y = 200, .dx = -3, .dy = 7}},
        Case{"WheelUp", sdl::wheel(0, 1, 50, 60), {.type = EventType::mouse_wheel, .x = 50, .y = 60, .wheel_y = 1}},
        Case{"WheelDownAndLeft", sdl::wheel(-2, -3, 7, 8),
             {.type = EventType::mouse_wheel, .x = 7, .y = 8, .wheel_x = -2, .wheel_y = -3}},
        // Natural scrolling is the player's setting: its steps are kept as the system gives them.
        Case{"WheelFlipped", sdl::wheel(0, 2, 7, 8, SDL_MOUSEWHEEL_FLIPPED),
             {.type = EventType::mouse_wheel, .x = 7, .y = 8, .wheel_y = 2}},
        // Typed text, once asked for, byte for byte.
        Case{"Text", sdl::typed(ACCENTS.c_str()), text_event(ACCENTS.c_str())},
        Case{"LongestText", sdl::typed(LONGEST_TEXT.c_str()), text_event(LONGEST_TEXT.c_str())},
        // What a game has no use for yet.
        Case{"TextBeingComposed", sdl::plain(SDL_TEXTEDITING), {}},
        Case{"Quit", sdl::plain(SDL_QUIT), {EventType::close_request, 0}},
        Case{"KeymapChanged", sdl::plain(SDL_KEYMAPCHANGED), {}},
        Case{"FingerDown", sdl::plain(SDL_FINGERDOWN), {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The X server's own key event, as SDL queues it for the window system's events just before
// the key event it makes of it.
SDL_Event x_key(int type, unsigned keycode) {
    // Kept for the tests' whole run, as the cases are made before any runs; SDL copies the
    // message into its queue.
    static std::deque<SDL_SysWMmsg> messages;
    SDL_SysWMmsg& message = messages.emplace_back();
    SDL_VERSION(&message.version);
    message.subsystem = SDL_SYSWM_X11;
    message.msg.x11.event.xkey.type = type;
    message.msg.x11.event.xkey.keycode = keycode;
    SDL_Event event{};
    event.type = SDL_SYSWMEVENT;
    event.syswm.msg = &message;
    return event;
}

struct KeySequence {
    const char* name;
    std::vector<SDL_Event> sdl;
    std::vector<EventType> expected;

    friend void PrintTo(const KeySequence& k, std::ostream* out) { *out << k.name; }
};

class KeySequences : public Input, public testing::WithParamInterface<KeySequence> {};

// A key-down SDL flags as a repeat is a press when the X server said the key went up since it
// went down: SDL takes a release and a press in one millisecond for auto-repeat. The server's
// events themselves reach no screen.
TEST_P(KeySequences, APressAfterTheServersReleaseIsAPress) {
    for (SDL_Event event : GetParam().sdl) ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    std::vector<Event> events;
    gfx::take_events(events);
    std::vector<EventType> types;
    for (const Event& event : events) types.push_back(event.type);
    EXPECT_EQ(types, GetParam().expected);
}

constexpr unsigned E_CODE = 26;  // where the e is on a PC keyboard; any code does
constexpr unsigned R_CODE = 27;

INSTANTIATE_TEST_SUITE_P(
    X11, KeySequences,
    testing::Values(
        KeySequence{"ReleasedBetween",
                    {x_key(KeyPress, E_CODE), sdl::key(SDL_KEYDOWN, SDLK_e), x_key(KeyRelease, E_CODE),
                     x_key(KeyPress, E_CODE), sdl::key(SDL_KEYDOWN, SDLK_e, {.repeat = 1})},
                    {EventType::key_press, EventType::key_press}},
        KeySequence{"ReleasedBetweenThreeTimes",
                    {x_key(KeyPress, E_CODE), sdl::key(SDL_KEYDOWN, SDLK_e), x_key(KeyRelease, E_CODE),
                     x_key(KeyPress, E_CODE), sdl::key(SDL_KEYDOWN, SDLK_e, {.repeat = 1}), x_key(KeyRelease, E_CODE),
                     x_key(KeyPress, E_CODE), sdl::key(SDL_KEYDOWN, SDLK_e, {.repeat = 1}), x_key(KeyRelease, E_CODE),
                     sdl::key(SDL_KEYUP, SDLK_e)},
                    {EventType::key_press, EventType::key_press, EventType::key_press, EventType::key_release}},
        // Held down, the key sends presses alone: its repeats stay repeats.
        KeySequence{"Held",
                    {x_key(KeyPress, E_CODE), sdl::key(SDL_KEYDOWN, SDLK_e), x_key(KeyPress, E_CODE),
                     sdl::key(SDL_KEYDOWN, SDLK_e, {.repeat = 1}), x_key(KeyPress, E_CODE),
                     sdl::key(SDL_KEYDOWN, SDLK_e, {.repeat = 1})},
                    {EventType::key_press, EventType::key_repeat, EventType::key_repeat}},
        KeySequence{"AnotherKeyReleased",
                    {x_key(KeyPress, E_CODE), sdl::key(SDL_KEYDOWN, SDLK_e), x_key(KeyRelease, R_CODE),
                     x_key(KeyPress, E_CODE), sdl::key(SDL_KEYDOWN, SDLK_e, {.repeat = 1})},
                    {EventType::key_press, EventType::key_repeat}},
        // Where SDL makes a key-down of no X event of its own, its flag stands.
        KeySequence{"ReleasedBetweenThenARepeatOfNoXEvent",
                    {x_key(KeyPress, E_CODE), sdl::key(SDL_KEYDOWN, SDLK_e), x_key(KeyRelease, E_CODE),
                     x_key(KeyPress, E_CODE), sdl::key(SDL_KEYDOWN, SDLK_e, {.repeat = 1}),
                     sdl::key(SDL_KEYDOWN, SDLK_e, {.repeat = 1})},
                    {EventType::key_press, EventType::key_press, EventType::key_repeat}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Input, TypedTextComesOnlyBetweenStartAndStop) {
    // SDL composes text from the start, unasked; a screen that did not ask sees none of it.
    EXPECT_FALSE(gfx::text_input_started());
    EXPECT_EQ(taken(sdl::typed("a")), std::vector<Event>{Event{}});

    gfx::start_text_input();
    EXPECT_TRUE(gfx::text_input_started());
    EXPECT_EQ(taken(sdl::typed("b")), std::vector<Event>{text_event("b")});
    EXPECT_EQ(taken(sdl::typed("b")).at(0).typed(), "b");

    gfx::stop_text_input();
    EXPECT_FALSE(gfx::text_input_started());
    EXPECT_EQ(taken(sdl::typed("c")), std::vector<Event>{Event{}});
    gfx::stop_text_input();  // twice is harmless
    EXPECT_FALSE(gfx::text_input_started());
}

// Each of SDL's modifier bits, as a key event carries it and as the keyboard holds it now.
TEST_F(Input, ModifiersAreEitherSidesKeyAndTheLocks) {
    struct ModCase {
        Uint16 sdl;
        gfx::Modifiers expected;
    };
    for (const ModCase c : {ModCase{KMOD_NONE, mods::none}, ModCase{KMOD_LSHIFT, mods::shift},
                            ModCase{KMOD_RSHIFT, mods::shift}, ModCase{KMOD_LCTRL, mods::ctrl},
                            ModCase{KMOD_RCTRL, mods::ctrl}, ModCase{KMOD_LALT, mods::alt},
                            ModCase{KMOD_RALT, mods::alt}, ModCase{KMOD_LGUI, mods::super},
                            ModCase{KMOD_RGUI, mods::super}, ModCase{KMOD_CAPS, mods::caps_lock},
                            ModCase{KMOD_NUM, mods::num_lock}, ModCase{KMOD_MODE, mods::none},
                            ModCase{KMOD_SCROLL, mods::none},
                            ModCase{KMOD_LSHIFT | KMOD_RSHIFT, mods::shift},
                            ModCase{KMOD_LCTRL | KMOD_RALT | KMOD_LGUI | KMOD_CAPS | KMOD_NUM,
                                    mods::ctrl | mods::alt | mods::super | mods::caps_lock | mods::num_lock}}) {
        SCOPED_TRACE(c.sdl);
        const std::vector<Event> events = taken(sdl::key(SDL_KEYDOWN, SDLK_a, {.mod = c.sdl}));
        ASSERT_EQ(events.size(), 1U);
        EXPECT_EQ(events[0].modifiers, c.expected);
        SDL_SetModState(SDL_Keymod(c.sdl));
        EXPECT_EQ(gfx::modifiers_held(), c.expected);
    }
}

}  // namespace
