/** @file An RGB colour, drawn solid. */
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

}  // namespace gfx
