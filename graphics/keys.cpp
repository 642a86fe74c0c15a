// The engine's key names are SDL's key codes, so events and the keyboard state need no table:
// checked here, key by key, beside keys.hpp, where a key named anew must be checked too.
#include "tarvelune/graphics/keys.hpp"

#include <SDL_keycode.h>

namespace gfx {

// Compares each key constant of the engine with SDL's own code while compiling, so a value that
// differs stops the build and nothing is left to run. The agreement matters because key_held()
// hands a Key straight to SDL_GetScancodeFromKey(): a wrong number would ask after another key, or
// none, without any error. The header keeps plain numbers so that including it brings in no SDL
// header; only this side sees both.
static_assert(keys::escape == SDLK_ESCAPE);
static_assert(keys::a == SDLK_a);
static_assert(keys::b == SDLK_b);
static_assert(keys::c == SDLK_c);
static_assert(keys::d == SDLK_d);
static_assert(keys::e == SDLK_e);
static_assert(keys::f == SDLK_f);
static_assert(keys::g == SDLK_g);
static_assert(keys::h == SDLK_h);
static_assert(keys::i == SDLK_i);
static_assert(keys::j == SDLK_j);
static_assert(keys::k == SDLK_k);
static_assert(keys::l == SDLK_l);
static_assert(keys::m == SDLK_m);
static_assert(keys::n == SDLK_n);
static_assert(keys::o == SDLK_o);
static_assert(keys::p == SDLK_p);
static_assert(keys::q == SDLK_q);
static_assert(keys::r == SDLK_r);
static_assert(keys::s == SDLK_s);
static_assert(keys::t == SDLK_t);
static_assert(keys::u == SDLK_u);
static_assert(keys::v == SDLK_v);
static_assert(keys::w == SDLK_w);
static_assert(keys::x == SDLK_x);
static_assert(keys::y == SDLK_y);
static_assert(keys::z == SDLK_z);
// Digits are characters, not numbers: digit_0 is 48, so the key for a digit n is digit_0 + n.
static_assert(keys::digit_0 == SDLK_0);
static_assert(keys::digit_1 == SDLK_1);
static_assert(keys::digit_2 == SDLK_2);
static_assert(keys::digit_3 == SDLK_3);
static_assert(keys::digit_4 == SDLK_4);
static_assert(keys::digit_5 == SDLK_5);
static_assert(keys::digit_6 == SDLK_6);
static_assert(keys::digit_7 == SDLK_7);
static_assert(keys::digit_8 == SDLK_8);
static_assert(keys::digit_9 == SDLK_9);
// Carriage return (13), not the newline '\n' (10); the keypad's Enter has a separate code, checked
// below.
static_assert(keys::enter == SDLK_RETURN);
static_assert(keys::space == SDLK_SPACE);
static_assert(keys::tab == SDLK_TAB);
static_assert(keys::backspace == SDLK_BACKSPACE);
// Delete is a character code, 127, without bit 30, unlike Insert, Home and the other keys after
// it.
static_assert(keys::delete_key == SDLK_DELETE);
static_assert(keys::insert == SDLK_INSERT);
static_assert(keys::home == SDLK_HOME);
static_assert(keys::page_up == SDLK_PAGEUP);
static_assert(keys::end == SDLK_END);
static_assert(keys::page_down == SDLK_PAGEDOWN);
// Bit 30 keeps place codes clear of characters: right is 1073741824 + 79 = 1073741903, while plain
// 79 would be the character 'O'.
static_assert(keys::right == SDLK_RIGHT);
static_assert(keys::left == SDLK_LEFT);
static_assert(keys::down == SDLK_DOWN);
static_assert(keys::up == SDLK_UP);
static_assert(keys::f1 == SDLK_F1);
static_assert(keys::f2 == SDLK_F2);
static_assert(keys::f3 == SDLK_F3);
static_assert(keys::f4 == SDLK_F4);
static_assert(keys::f5 == SDLK_F5);
static_assert(keys::f6 == SDLK_F6);
static_assert(keys::f7 == SDLK_F7);
static_assert(keys::f8 == SDLK_F8);
static_assert(keys::f9 == SDLK_F9);
static_assert(keys::f10 == SDLK_F10);
static_assert(keys::f11 == SDLK_F11);
static_assert(keys::f12 == SDLK_F12);
// Keypad 0 comes after 9 in value (places 98 and 97), so keypad_0 + 1 is keypad_period, not
// keypad_1; count from keypad_1 instead.
static_assert(keys::keypad_0 == SDLK_KP_0);
static_assert(keys::keypad_1 == SDLK_KP_1);
static_assert(keys::keypad_2 == SDLK_KP_2);
static_assert(keys::keypad_3 == SDLK_KP_3);
static_assert(keys::keypad_4 == SDLK_KP_4);
static_assert(keys::keypad_5 == SDLK_KP_5);
static_assert(keys::keypad_6 == SDLK_KP_6);
static_assert(keys::keypad_7 == SDLK_KP_7);
static_assert(keys::keypad_8 == SDLK_KP_8);
static_assert(keys::keypad_9 == SDLK_KP_9);
static_assert(keys::keypad_period == SDLK_KP_PERIOD);
static_assert(keys::keypad_divide == SDLK_KP_DIVIDE);
static_assert(keys::keypad_multiply == SDLK_KP_MULTIPLY);
static_assert(keys::keypad_minus == SDLK_KP_MINUS);
static_assert(keys::keypad_plus == SDLK_KP_PLUS);
static_assert(keys::keypad_enter == SDLK_KP_ENTER);
// These are key symbols, not the bits of a Modifiers, where both sides share one bit. Each right
// key's value is its left one's plus 4, as 225 and 229 for Shift.
static_assert(keys::left_shift == SDLK_LSHIFT);
static_assert(keys::left_ctrl == SDLK_LCTRL);
static_assert(keys::left_alt == SDLK_LALT);
static_assert(keys::left_super == SDLK_LGUI);
static_assert(keys::right_shift == SDLK_RSHIFT);
static_assert(keys::right_ctrl == SDLK_RCTRL);
static_assert(keys::right_alt == SDLK_RALT);
static_assert(keys::right_super == SDLK_RGUI);

}  // namespace gfx
