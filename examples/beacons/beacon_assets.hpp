/** @file What Beacons reads besides its save: the beacon atlas and the sound of a beacon lit,
 * beside the program, and a font. */
#pragma once

#include <filesystem>
#include <string>

#include <tarvelune/graphics/image.hpp>
#include <tarvelune/graphics/sound.hpp>
#include <tarvelune/graphics/text.hpp>

namespace beacons {

/// The atlas's two pictures, each anchored on the top vertex of its 64 × 32 tile so that the
/// beacon's foot stands on the tile's centre.
inline constexpr gfx::Sprite UNLIT{{0, 0, 64, 64}, {32, 40}};
inline constexpr gfx::Sprite LIT{{64, 0, 64, 64}, {32, 40}};

/// Where one of the game's files is looked for: beside the running program (the build copies
/// them there), or in ../share/beacons/ from it (where an install puts them). The first that
/// exists; when neither does, the one beside the program, so that the error names it.
std::filesystem::path asset_path(const std::string& file);

/// The atlas's place: asset_path("beacons.png").
std::filesystem::path atlas_path();

/// Everything the board is drawn with, loaded once at start-up.
struct Assets {
    gfx::Image atlas;  ///< UNLIT and LIT
    gfx::Font font;    ///< for the count and the hint
    gfx::Sound light;  ///< heard when a beacon is lit

    /// Loads the atlas from atlas_path(), finds the system's "DejaVu Sans" and loads
    /// asset_path("light.wav"). Throws gfx::AssetError naming the file or the family that cannot
    /// be had.
    static Assets load();
};

}  // namespace beacons
