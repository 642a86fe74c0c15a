/** @file Key symbols (the key as the current keyboard layout names it, not its physical place)
 * and the modifiers held with a key. */
#pragma once

#include <cstdint>

namespace gfx {

/// A key symbol. Letters are their lower-case character, so the key that types Z is `keys::z`
/// on any layout, with or without Shift or Caps Lock.
using Key = std::int32_t;

/// The keys the engine and its games name. A key not named here still comes with its own
/// value: the character it types when it types one (`'-'`, `'/'`), else a code of its own.
namespace keys {
// The values are the platform's key codes; graphics/keys.cpp checks that they agree. Keys
// that type a character are that character; the others are their key's place with bit 30 set.

// Escape, six letters and the arrows
///@{
/// The key of that name.
inline constexpr Key escape = 27;
inline constexpr Key d = 'd';
inline constexpr Key e = 'e';
inline constexpr Key q = 'q';
inline constexpr Key r = 'r';
inline constexpr Key s = 's';
inline constexpr Key z = 'z';
inline constexpr Key right = (1 << 30) | 79;
inline constexpr Key left = (1 << 30) | 80;
inline constexpr Key down = (1 << 30) | 81;
inline constexpr Key up = (1 << 30) | 82;
///@}

// The other letters
///@{
/// The key that types that letter.
inline constexpr Key a = 'a';
inline constexpr Key b = 'b';
inline constexpr Key c = 'c';
inline constexpr Key f = 'f';
inline constexpr Key g = 'g';
inline constexpr Key h = 'h';
inline constexpr Key i = 'i';
inline constexpr Key j = 'j';
inline constexpr Key k = 'k';
inline constexpr Key l = 'l';
inline constexpr Key m = 'm';
inline constexpr Key n = 'n';
inline constexpr Key o = 'o';
inline constexpr Key p = 'p';
inline constexpr Key t = 't';
inline constexpr Key u = 'u';
inline constexpr Key v = 'v';
inline constexpr Key w = 'w';
inline constexpr Key x = 'x';
inline constexpr Key y = 'y';
///@}

// Digits
///@{
/// The key that types that digit. On layouts where the digit needs Shift (French AZERTY), the
/// key in the digits' row types another character unshifted and is that character instead.
inline constexpr Key digit_0 = '0';
inline constexpr Key digit_1 = '1';
inline constexpr Key digit_2 = '2';
inline constexpr Key digit_3 = '3';
inline constexpr Key digit_4 = '4';
inline constexpr Key digit_5 = '5';
inline constexpr Key digit_6 = '6';
inline constexpr Key digit_7 = '7';
inline constexpr Key digit_8 = '8';
inline constexpr Key digit_9 = '9';
///@}

// Editing and moving
///@{
/// The key of that name; `delete_key` is Delete (`delete` is a C++ keyword).
inline constexpr Key enter = '\r';
inline constexpr Key space = ' ';
inline constexpr Key tab = '\t';
inline constexpr Key backspace = '\b';
inline constexpr Key delete_key = 127;
inline constexpr Key insert = (1 << 30) | 73;
inline constexpr Key home = (1 << 30) | 74;
inline constexpr Key page_up = (1 << 30) | 75;
inline constexpr Key end = (1 << 30) | 77;
inline constexpr Key page_down = (1 << 30) | 78;
///@}

// Function keys
///@{
/// F1 to F12.
inline constexpr Key f1 = (1 << 30) | 58;
inline constexpr Key f2 = (1 << 30) | 59;
inline constexpr Key f3 = (1 << 30) | 60;
inline constexpr Key f4 = (1 << 30) | 61;
inline constexpr Key f5 = (1 << 30) | 62;
inline constexpr Key f6 = (1 << 30) | 63;
inline constexpr Key f7 = (1 << 30) | 64;
inline constexpr Key f8 = (1 << 30) | 65;
inline constexpr Key f9 = (1 << 30) | 66;
inline constexpr Key f10 = (1 << 30) | 67;
inline constexpr Key f11 = (1 << 30) | 68;
inline constexpr Key f12 = (1 << 30) | 69;
///@}

// The numeric keypad
///@{
/// Its keys are their own, whatever they type: `keypad_1` is not `digit_1`, and with Num Lock
/// off the keypad's keys may come as the arrows, Home, End and so on instead.
inline constexpr Key keypad_divide = (1 << 30) | 84;
inline constexpr Key keypad_multiply = (1 << 30) | 85;
inline constexpr Key keypad_minus = (1 << 30) | 86;
inline constexpr Key keypad_plus = (1 << 30) | 87;
inline constexpr Key keypad_enter = (1 << 30) | 88;
inline constexpr Key keypad_1 = (1 << 30) | 89;
inline constexpr Key keypad_2 = (1 << 30) | 90;
inline constexpr Key keypad_3 = (1 << 30) | 91;
inline constexpr Key keypad_4 = (1 << 30) | 92;
inline constexpr Key keypad_5 = (1 << 30) | 93;
inline constexpr Key keypad_6 = (1 << 30) | 94;
inline constexpr Key keypad_7 = (1 << 30) | 95;
inline constexpr Key keypad_8 = (1 << 30) | 96;
inline constexpr Key keypad_9 = (1 << 30) | 97;
inline constexpr Key keypad_0 = (1 << 30) | 98;
inline constexpr Key keypad_period = (1 << 30) | 99;
///@}

// Modifier keys
///@{
/// Each side's key of its own; "super" is the key with the system's logo.
inline constexpr Key left_ctrl = (1 << 30) | 224;
inline constexpr Key left_shift = (1 << 30) | 225;
inline constexpr Key left_alt = (1 << 30) | 226;
inline constexpr Key left_super = (1 << 30) | 227;
inline constexpr Key right_ctrl = (1 << 30) | 228;
inline constexpr Key right_shift = (1 << 30) | 229;
inline constexpr Key right_alt = (1 << 30) | 230;
inline constexpr Key right_super = (1 << 30) | 231;
///@}
}  // namespace keys

/// The modifiers held, or locks on, with a key event: a set of the `mods` bits, tested with `&`
/// (`event.modifiers & gfx::mods::ctrl`).
using Modifiers = std::uint16_t;

/// The bits of a Modifiers. Shift, Ctrl, Alt and Super are either side's key.
namespace mods {
inline constexpr Modifiers none = 0;  ///< no modifier
inline constexpr Modifiers shift = 1 << 0;  ///< a Shift key is down
inline constexpr Modifiers ctrl = 1 << 1;  ///< a Ctrl key is down
inline constexpr Modifiers alt = 1 << 2;  ///< an Alt key is down
inline constexpr Modifiers super = 1 << 3;  ///< a Super (system logo) key is down
inline constexpr Modifiers caps_lock = 1 << 4;  ///< Caps Lock is on
inline constexpr Modifiers num_lock = 1 << 5;  ///< Num Lock is on
}  // namespace mods

}  // namespace gfx
