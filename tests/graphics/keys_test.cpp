// The engine's key names, checked against SDL's own: the same code, and the key SDL's default
// (US) keymap puts on that physical key, both ways, since held keys are looked up by their place.
#include <gtest/gtest.h>

#include <SDL.h>

#include <set>
#include <vector>

#include "tarvelune/graphics/keys.hpp"

namespace {

namespace keys = gfx::keys;

// Pairs each engine key constant with the SDL keycode and physical scancode it should match, then
// walks that table in one test. The table holds only constants, but the two lookups between
// scancode and keycode read SDL's current keymap, so the fixture brings the video subsystem up
// before the test body and takes it down after.
struct Named {
    const char* name;
    gfx::Key key;
    SDL_Keycode sdl;
    SDL_Scancode place;
};

// The first argument serves twice, as the text shown on failure and as the constant's name. Code
// and place are separate because SDL spells them differently for letters: NAMED(a, a, A) gives
// Named{"a", keys::a, SDLK_a, SDL_SCANCODE_A}.
#define NAMED(name, code, place) Named{#name, keys::name, SDLK_##code, SDL_SCANCODE_##place}
const std::vector<Named> NAMED_KEYS{
    NAMED(escape, ESCAPE, ESCAPE),
    NAMED(a, a, A),
    NAMED(b, b, B),
    NAMED(c, c, C),
    NAMED(d, d, D),
    NAMED(e, e, E),
    NAMED(f, f, F),
    NAMED(g, g, G),
    NAMED(h, h, H),
    NAMED(i, i, I),
    NAMED(j, j, J),
    NAMED(k, k, K),
    NAMED(l, l, L),
    NAMED(m, m, M),
    NAMED(n, n, N),
    NAMED(o, o, O),
    NAMED(p, p, P),
    NAMED(q, q, Q),
    NAMED(r, r, R),
    NAMED(s, s, S),
    NAMED(t, t, T),
    NAMED(u, u, U),
    NAMED(v, v, V),
    NAMED(w, w, W),
    NAMED(x, x, X),
    NAMED(y, y, Y),
    NAMED(z, z, Z),
    NAMED(digit_0, 0, 0),
    NAMED(digit_1, 1, 1),
    NAMED(digit_2, 2, 2),
    NAMED(digit_3, 3, 3),
    NAMED(digit_4, 4, 4),
    NAMED(digit_5, 5, 5),
    NAMED(digit_6, 6, 6),
    NAMED(digit_7, 7, 7),
    NAMED(digit_8, 8, 8),
    NAMED(digit_9, 9, 9),
    NAMED(enter, RETURN, RETURN),
    NAMED(space, SPACE, SPACE),
    NAMED(tab, TAB, TAB),
    NAMED(backspace, BACKSPACE, BACKSPACE),
    NAMED(delete_key, DELETE, DELETE),
    NAMED(insert, INSERT, INSERT),
    NAMED(home, HOME, HOME),
    NAMED(page_up, PAGEUP, PAGEUP),
    NAMED(end, END, END),
    NAMED(page_down, PAGEDOWN, PAGEDOWN),
    NAMED(right, RIGHT, RIGHT),
    NAMED(left, LEFT, LEFT),
    NAMED(down, DOWN, DOWN),
    NAMED(up, UP, UP),
    NAMED(f1, F1, F1),
    NAMED(f2, F2, F2),
    NAMED(f3, F3, F3),
    NAMED(f4, F4, F4),
    NAMED(f5, F5, F5),
    NAMED(f6, F6, F6),
    NAMED(f7, F7, F7),
    NAMED(f8, F8, F8),
    NAMED(f9, F9, F9),
    NAMED(f10, F10, F10),
    NAMED(f11, F11, F11),
    NAMED(f12, F12, F12),
    NAMED(keypad_0, KP_0, KP_0),
    NAMED(keypad_1, KP_1, KP_1),
    NAMED(keypad_2, KP_2, KP_2),
    NAMED(keypad_3, KP_3, KP_3),
    NAMED(keypad_4, KP_4, KP_4),
    NAMED(keypad_5, KP_5, KP_5),
    NAMED(keypad_6, KP_6, KP_6),
    NAMED(keypad_7, KP_7, KP_7),
    NAMED(keypad_8, KP_8, KP_8),
    NAMED(keypad_9, KP_9, KP_9),
    NAMED(keypad_period, KP_PERIOD, KP_PERIOD),
    NAMED(keypad_divide, KP_DIVIDE, KP_DIVIDE),
    NAMED(keypad_multiply, KP_MULTIPLY, KP_MULTIPLY),
    NAMED(keypad_minus, KP_MINUS, KP_MINUS),
    NAMED(keypad_plus, KP_PLUS, KP_PLUS),
    NAMED(keypad_enter, KP_ENTER, KP_ENTER),
    NAMED(left_shift, LSHIFT, LSHIFT),
    NAMED(left_ctrl, LCTRL, LCTRL),
    NAMED(left_alt, LALT, LALT),
    NAMED(left_super, LGUI, LGUI),
    NAMED(right_shift, RSHIFT, RSHIFT),
    NAMED(right_ctrl, RCTRL, RCTRL),
    NAMED(right_alt, RALT, RALT),
    NAMED(right_super, RGUI, RGUI),
};
#undef NAMED

// SDL's keymap is set up with its video; the dummy driver needs no display and keeps the
// default map.
class Keymap : public testing::Test {
protected:
    void SetUp() override {
        // Must come before the init, which is when SDL picks its driver. Override priority makes
        // it win over an SDL_VIDEODRIVER set in the environment.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
        // A fatal failure here skips the test body, so the lookups don't run without a keymap.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // Drops the override so that later tests in the same process choose their driver from the
        // environment again.
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    }
};

TEST_F(Keymap, EveryNamedKeyIsSdlsKeyOnItsPlace) {
    std::set<gfx::Key> seen;
    for (const Named& named : NAMED_KEYS) {
        // Names the row in a failure message, which would otherwise show bare key numbers.
        SCOPED_TRACE(named.name);
        EXPECT_EQ(named.key, named.sdl);
        EXPECT_EQ(SDL_GetKeyFromScancode(named.place), named.key);
        // The reverse lookup gives a single place per key, so this also fails if SDL finds the key
        // on another scancode first.
        EXPECT_EQ(SDL_GetScancodeFromKey(named.key), named.place);
        // insert() reports false in second when the code is already there, so a constant that
        // repeats an earlier row's value is caught.
        EXPECT_TRUE(seen.insert(named.key).second) << "two names for one key";
    }
}

}  // namespace
