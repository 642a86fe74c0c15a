/** @file An RGB colour, drawn solid, and a colour with its opacity. */
#pragma once

#include <cstdint>

namespace gfx {

/// A solid colour.
struct Color {
    std::uint8_t r = 0;  ///< red, 0 to 255
    std::uint8_t g = 0;  ///< green, 0 to 255
    std::uint8_t b = 0;  ///< blue, 0 to 255

    /// Same three channels.
    friend constexpr bool operator==(Color, Color) = default;
};

/// A colour with its opacity, as an image stores it.
struct Rgba {
    std::uint8_t r = 0;  ///< red, 0 to 255
    std::uint8_t g = 0;  ///< green, 0 to 255
    std::uint8_t b = 0;  ///< blue, 0 to 255
    std::uint8_t a = 0;  ///< opacity: 0 transparent, 255 opaque

    /// Same four channels.
    friend constexpr bool operator==(Rgba, Rgba) = default;
};

}  // namespace gfx
