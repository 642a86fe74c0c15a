// Raised ground made in the map editor: the elevation property of a tile and of a layer, as the
// reader gives them to the model, puts the map's cells at their levels.
#include "tarvelune/maps/tiled.hpp"

#include <gtest/gtest.h>

#include "tarvelune/engine/map_elevation.hpp"
#include "tests/support/map_files.hpp"

namespace {

// Goes from the file through the reader to the elevation functions, with an int on a tile and a
// float on a layer, so both number types have to count.
TEST(TiledElevation, TilesAndLayersRaiseTheirCells) {
    support::MapDir dir;
    dir.write_atlas("tiles.png", 2, 1, 32, 16);
    // Tile id 1 of the set is gid 2, as gids start at 1. The 2s in the ground layer, at (1, 0) and
    // (0, 1), are therefore the raised cells.
    const auto file = dir.write("hill.tmx", R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" tiledversion="1.8.2" orientation="isometric" renderorder="right-down" width="3" height="2" tilewidth="32" tileheight="16" infinite="0" nextlayerid="3" nextobjectid="1">
 <tileset firstgid="1" name="ground" tilewidth="32" tileheight="16" tilecount="2" columns="2">
  <image source="tiles.png" width="64" height="16"/>
  <tile id="1">
   <properties>
    <property name="elevation" type="int" value="2"/>
   </properties>
  </tile>
 </tileset>
 <layer id="1" name="ground" width="3" height="2">
  <data encoding="csv">1,2,1,
2,1,0</data>
 </layer>
 <layer id="2" name="upper" width="3" height="2">
  <properties>
   <property name="elevation" type="float" value="1.5"/>
  </properties>
  <data encoding="csv">0,0,1,
0,0,0</data>
 </layer>
</map>
)");
    const engine::TileMap map = maps::load_tiled(file);
    // Both layers are references into map, which has to outlive them.
    const engine::Layer& ground = *map.find_layer("ground");
    const engine::Layer& upper = *map.find_layer("upper");
    EXPECT_EQ(engine::cell_elevation(map, ground, 0, 0), 0);
    EXPECT_EQ(engine::cell_elevation(map, ground, 1, 0), 2);
    EXPECT_EQ(engine::cell_elevation(map, ground, 0, 1), 2);
    EXPECT_EQ(engine::cell_elevation(map, ground, 1, 1), 0);
    // Tile gid 1 has no elevation of its own, so the layer's 1.5 is all there is.
    EXPECT_EQ(engine::cell_elevation(map, upper, 2, 0), 1.5);
    // From the plain ground tiles at 0 to the raised ones at 2; the upper cell at 1.5 lies
    // between.
    EXPECT_EQ(engine::elevation_range(map), (engine::ElevationRange{0, 2}));
    EXPECT_TRUE(map.heights.bounds().empty()) << "the reader sets no heights of its own";
}

}  // namespace
