/** @file A small map that uses every feature the reader reads, in both of Tiled's formats, with
 * its tilesets and images, written into a MapDir. */
#pragma once

#include <filesystem>

#include "tests/support/map_files.hpp"

namespace maps_test {

/// Writes the town's images (art/tiles.png: 2 × 2 tiles of 16 × 8 with a margin of 1 and a
/// spacing of 2; art/a.png and art/b.png for the collection) and its atlas tileset in both formats
/// (sets/ground.tsx, sets/ground.tsj, each naming its image as ../art/tiles.png).
void write_town_assets(const support::MapDir& dir);

/// The town as TMX, naming sets/ground.tsx; gives its path (town.tmx).
std::filesystem::path write_town_tmx(const support::MapDir& dir);

/// The same town as JSON, naming sets/ground.tsj; gives its path (town.tmj).
std::filesystem::path write_town_tmj(const support::MapDir& dir);

}  // namespace maps_test
