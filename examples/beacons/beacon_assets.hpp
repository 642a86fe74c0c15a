/** @file What Beacons reads besides its save: the beacon atlas beside the program, and a font. */
#pragma once

#include <filesystem>

#include <tarvelune/graphics/image.hpp>
#include <tarvelune/graphics/text.hpp>

namespace beacons {

/// The atlas's two pictures, each anchored on the top vertex of its 64 × 32 tile so that the
/// beacon's foot stands on the tile's centre.
inline constexpr gfx::Sprite UNLIT{{0, 0, 64, 64}, {32, 40}};
inline constexpr gfx::Sprite LIT{{64, 0, 64, 64}, {32, 40}};

/// Where the atlas is looked for: beside the running program (the build copies it there), or in
/// ../share/beacons/ from it (where an install puts it). The first that exists; when neither
/// does, the one beside the program, so that the error names it.
std::filesystem::path atlas_path();

/// Everything the board is drawn with, loaded once at start-up.
struct Assets {
    gfx::Image atlas;  ///< UNLIT and LIT
    gfx::Font font;    ///< for the count and the hint

    /// Loads the atlas from atlas_path() and finds the system's "DejaVu Sans". Throws
    /// gfx::AssetError naming the file or the family that cannot be had.
    static Assets load();
};

}  // namespace beacons
