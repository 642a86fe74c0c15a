// Game pads as a game gets them: SDL's virtual pad is plugged in, its buttons pressed and its
// sticks moved, and take_events() hands each over in the engine's terms, named, until the pad is
// pulled out. No display is needed.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "tarvelune/graphics/event.hpp"
#include "tarvelune/graphics/gamepad.hpp"
#include "tarvelune/graphics/platform.hpp"
#include "tests/graphics/event_printer.hpp"

namespace {

using gfx::Event;
using gfx::EventType;
using gfx::PadAxis;
using gfx::PadButton;

// The events of these types that take_events() hands over, the rest (SDL's own joystick events,
// which come beside the pad's) left out.
std::vector<Event> pad_events() {
    std::vector<Event> all;
    gfx::take_events(all);
    std::vector<Event> kept;
    for (const Event& e : all)
        if (e.type != EventType::other) kept.push_back(e);
    return kept;
}

class Gamepad : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        pad_events();  // any real pad on the machine told of, and left out of what follows
        _device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                            SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(_device, 0) << SDL_GetError();
        const std::vector<Event> added = pad_events();
        ASSERT_EQ(added.size(), 1u);
        ASSERT_EQ(added[0].type, EventType::pad_added);
        _pad = added[0].pad;
        _joystick = SDL_JoystickFromInstanceID(_pad);
        ASSERT_NE(_joystick, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        if (_device >= 0 && SDL_JoystickFromInstanceID(_pad) != nullptr) SDL_JoystickDetachVirtual(_device);
        pad_events();
        gfx::shut_down();
        SDL_QuitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
    }

    int _device = -1;
    gfx::PadId _pad = -1;
    SDL_Joystick* _joystick = nullptr;
};

TEST_F(Gamepad, IsListedWhilePluggedInAndItsRemovalSaid) {
    EXPECT_EQ(gfx::pads(), std::vector<gfx::PadId>{_pad});
    EXPECT_FALSE(gfx::pad_name(_pad).empty());

    ASSERT_EQ(SDL_JoystickDetachVirtual(_device), 0) << SDL_GetError();
    const std::vector<Event> removed = pad_events();
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0], (Event{.type = EventType::pad_removed, .pad = _pad}));
    EXPECT_TRUE(gfx::pads().empty());
    EXPECT_EQ(gfx::pad_name(_pad), "");
    EXPECT_FALSE(gfx::pad_button_held(_pad, PadButton::a));
}

// The pad events taken until one comes, for SDL's guide button, whose release SDL holds back a
// moment so that a quick press is never missed. The deadline is only there to end a broken test.
std::vector<Event> first_pad_events() {
    std::vector<Event> events;
    for (const Uint64 give_up = SDL_GetTicks64() + 10'000; events.empty() && SDL_GetTicks64() < give_up; SDL_Delay(5))
        events = pad_events();
    return events;
}

// Every button of the layout, pressed then let go, comes as itself: a table mistaken by one
// place would hand over the neighbour. SDL's virtual pad has every button but the touchpad's.
TEST_F(Gamepad, EachButtonComesAsItself) {
    for (int sdl = 0; sdl < SDL_CONTROLLER_BUTTON_TOUCHPAD; ++sdl) {
        const auto button = PadButton(sdl + 1);
        SCOPED_TRACE(std::string(gfx::name_of(button)));
        ASSERT_EQ(SDL_JoystickSetVirtualButton(_joystick, sdl, SDL_PRESSED), 0) << SDL_GetError();
        EXPECT_EQ(pad_events(), std::vector<Event>{(Event{.type = EventType::pad_press, .pad = _pad, .pad_button = button})});
        EXPECT_TRUE(gfx::pad_button_held(_pad, button));
        ASSERT_EQ(SDL_JoystickSetVirtualButton(_joystick, sdl, SDL_RELEASED), 0) << SDL_GetError();
        EXPECT_EQ(first_pad_events(),
                  std::vector<Event>{(Event{.type = EventType::pad_release, .pad = _pad, .pad_button = button})});
        EXPECT_FALSE(gfx::pad_button_held(_pad, button));
    }
}

TEST_F(Gamepad, EachAxisComesAsItselfWithItsValue) {
    // The virtual pad's triggers go the whole of a stick's way; the layout's, from 0 to 32767.
    struct Case {
        PadAxis axis;
        Sint16 raw;
        Sint16 value;
    };
    const Case cases[] = {{PadAxis::left_x, -32768, -32768},       {PadAxis::left_y, 12345, 12345},
                          {PadAxis::right_x, 32767, 32767},        {PadAxis::right_y, -200, -200},
                          {PadAxis::left_trigger, 32767, 32767},   {PadAxis::right_trigger, 0, 16383}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(gfx::name_of(c.axis)));
        ASSERT_EQ(SDL_JoystickSetVirtualAxis(_joystick, int(c.axis) - 1, c.raw), 0) << SDL_GetError();
        EXPECT_EQ(pad_events(), std::vector<Event>{(Event{.type = EventType::pad_axis,
                                                          .pad = _pad,
                                                          .axis = c.axis,
                                                          .axis_value = c.value})});
        EXPECT_EQ(gfx::pad_axis_value(_pad, c.axis), c.value);
    }
}

TEST(GamepadNames, EveryButtonAndAxisHasANameThatLeadsBackToIt) {
    for (int b = 0; b <= int(PadButton::touchpad); ++b) {
        const auto button = PadButton(b);
        EXPECT_EQ(gfx::pad_button_named(gfx::name_of(button)), button) << gfx::name_of(button);
    }
    for (int a = 0; a <= int(PadAxis::right_trigger); ++a) {
        const auto axis = PadAxis(a);
        EXPECT_EQ(gfx::pad_axis_named(gfx::name_of(axis)), axis) << gfx::name_of(axis);
    }
    EXPECT_EQ(gfx::name_of(PadButton::left_shoulder), "left_shoulder");
    EXPECT_EQ(gfx::name_of(PadButton::dpad_up), "dpad_up");
    EXPECT_EQ(gfx::name_of(PadAxis::right_trigger), "right_trigger");
    EXPECT_EQ(gfx::pad_button_named("no such button"), PadButton::none);
    EXPECT_EQ(gfx::pad_axis_named("left"), PadAxis::none);
}

}  // namespace
