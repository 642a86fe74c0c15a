/** @file Key symbols: the key as the current keyboard layout names it, not its physical place. */
#pragma once

#include <cstdint>

namespace gfx {

/// A key symbol. Letters are their lower-case character, so the key that types Z is `keys::z`
/// on any layout, with or without Shift or Caps Lock.
using Key = std::int32_t;

/// The keys the engine and its games name. Any other key is its lower-case character or SDL's
/// key code.
namespace keys {
// The values are SDL's key codes; graphics/platform.cpp checks that they agree.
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
}  // namespace keys

}  // namespace gfx
