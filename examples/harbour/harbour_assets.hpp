/** @file What the harbour reads besides its save: its map made in Tiled, and a font. */
#pragma once

#include <filesystem>

#include <tarvelune/engine/tile_map.hpp>
#include <tarvelune/graphics/text.hpp>

namespace harbour {

/// Where the map is looked for: harbour.tmx beside the running program (the build copies it
/// there with its tileset and image), or in ../share/harbour/ from it (where an install puts
/// them). The first that exists; when neither does, the one beside the program, so that the
/// error names it.
std::filesystem::path map_path();

/// Everything the harbour is drawn with, loaded once at start-up.
struct Assets {
    engine::TileMap map;  ///< the town, its tileset and its image
    gfx::Font font;       ///< for the count and the hint

    /// Reads the map from map_path() and finds the system's "DejaVu Sans". Throws maps::MapError
    /// (a gfx::AssetError) for a map that cannot be used, gfx::AssetError for the font.
    static Assets load();
};

}  // namespace harbour
