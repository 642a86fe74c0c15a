// Objects made from templates: an instance starts as its template's object and what it says
// itself replaces that, as the editor does when it detaches them; a template's tile counts in the
// template's tileset, found among the map's by its file.
#include "tarvelune/maps/tiled.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/map_files.hpp"

namespace {

using namespace support;
using engine::Cell;
using engine::ObjectShape;

// Googletest builds a new object of this class for each test and runs SetUp before the body, so
// the atlas, the tileset and the templates are on disk before write_tmx or write_tmj adds a map
// that names them by relative paths.
class Templates : public testing::Test {
protected:
    void SetUp() override {
        dir.write_atlas("tiles.png", 2, 2, 16, 8);
        // The image path is relative to sets/, not to the map. The four tiles have local ids 0 to
        // 3: gids 1 to 4 inside a template that starts the set at 1, gids 5 to 8 in the maps
        // below, which start it at 5.
        dir.write("sets/ground.tsx", R"(<tileset name="ground" tilewidth="16" tileheight="8" tilecount="4" columns="2"><image source="../tiles.png" width="32" height="16"/></tileset>)");
        // 2147483650 is 0x80000002: the top bit flips the tile horizontally and gid 2 remains.
        // This file spells the tileset ../sets/ground.tsx where the map spells it sets/ground.tsx,
        // so the two can match as resolved files but not as text.
        dir.write("templates/tree.tx", R"(<?xml version="1.0" encoding="UTF-8"?>
<template>
 <tileset firstgid="1" source="../sets/ground.tsx"/>
 <object name="tree" type="prop" gid="2147483650" width="16" height="8">
  <properties>
   <property name="h" type="int" value="3"/>
   <property name="kind" value="oak"/>
  </properties>
 </object>
</template>
)");
        dir.write("templates/fence.tx", R"(<template><object name="fence" rotation="10"><polygon points="0,0 5,0 5,5"/></object></template>)");
        // Object 5 of the maps replaces this ellipse with a point, and object 7 replaces the
        // rotation of 5 with 0.
        dir.write("templates/box.tx", R"(<template><object name="box" type="crate" width="10" height="20" rotation="5"><ellipse/></object></template>)");
        // The .tj templates have to say the same as the .tx ones, value for value: a test below
        // compares whole maps made from each, so a change to one needs the same change to the
        // other.
        dir.write("templates/tree.tj", R"({"type":"template", "tileset":{"firstgid":1, "source":"../sets/ground.tsx"},
 "object":{"name":"tree", "type":"prop", "gid":2147483650, "width":16, "height":8,
           "properties":[{"name":"h", "type":"int", "value":3}, {"name":"kind", "type":"string", "value":"oak"}]}})");
        dir.write("templates/fence.tj", R"({"type":"template", "object":{"name":"fence", "rotation":10, "polygon":[{"x":0, "y":0}, {"x":5, "y":0}, {"x":5, "y":5}]}})");
        dir.write("templates/box.tj", R"({"type":"template", "object":{"name":"box", "type":"crate", "width":10, "height":20, "rotation":5, "ellipse":true}})");
    }

    std::filesystem::path write_tmx() const {
        // The set named other takes gids 1 to 4, so a template's gid copied over without
        // renumbering would show a tile of the wrong set. The objects are in layer index 1, and
        // object n is at index n - 1.
        return dir.write("town.tmx", R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" tiledversion="1.8.2" orientation="isometric" renderorder="right-down" width="3" height="2" tilewidth="16" tileheight="8" infinite="0" nextlayerid="3" nextobjectid="8">
 <tileset firstgid="1" name="other" tilewidth="16" tileheight="8" tilecount="4" columns="2">
  <image source="tiles.png" width="32" height="16"/>
 </tileset>
 <tileset firstgid="5" source="sets/ground.tsx"/>
 <layer id="1" name="ground" width="3" height="2">
  <data encoding="csv">
0,0,0,
0,0,0
</data>
 </layer>
 <objectgroup id="2" name="things">
  <object id="1" template="templates/tree.tx" x="10" y="20"/>
  <object id="2" template="templates/tree.tx" name="pine" x="11" y="21" width="30" height="40">
   <properties>
    <property name="h" type="int" value="7"/>
    <property name="new" value="yes"/>
   </properties>
  </object>
  <object id="3" template="templates/tree.tx" x="12" y="22" width="30"/>
  <object id="4" template="templates/fence.tx" x="1" y="2"/>
  <object id="5" template="templates/box.tx" x="3" y="4">
   <point/>
  </object>
  <object id="6" template="templates/tree.tx" gid="3" x="5" y="6"/>
  <object id="7" template="templates/box.tx" type="big" x="7" y="8" rotation="0" visible="0"/>
 </objectgroup>
</map>
)");
    }

    // The twin of write_tmx: the same layers, objects and values in the same order, with the .tj
    // templates in place of the .tx ones.
    std::filesystem::path write_tmj() const {
        return dir.write("town.tmj", R"({"type":"map", "orientation":"isometric", "renderorder":"right-down", "width":3, "height":2,
 "tilewidth":16, "tileheight":8, "infinite":false,
 "tilesets":[{"firstgid":1, "name":"other", "tilewidth":16, "tileheight":8, "tilecount":4, "columns":2, "image":"tiles.png"},
             {"firstgid":5, "source":"sets/ground.tsx"}],
 "layers":[{"type":"tilelayer", "id":1, "name":"ground", "width":3, "height":2, "data":[0, 0, 0, 0, 0, 0]},
  {"type":"objectgroup", "id":2, "name":"things", "objects":[
   {"id":1, "template":"templates/tree.tj", "x":10, "y":20},
   {"id":2, "template":"templates/tree.tj", "name":"pine", "x":11, "y":21, "width":30, "height":40,
    "properties":[{"name":"h", "type":"int", "value":7}, {"name":"new", "type":"string", "value":"yes"}]},
   {"id":3, "template":"templates/tree.tj", "x":12, "y":22, "width":30},
   {"id":4, "template":"templates/fence.tj", "x":1, "y":2},
   {"id":5, "template":"templates/box.tj", "x":3, "y":4, "point":true},
   {"id":6, "template":"templates/tree.tj", "gid":3, "x":5, "y":6},
   {"id":7, "template":"templates/box.tj", "type":"big", "x":7, "y":8, "rotation":0, "visible":false}]}]}
)");
    }

    MapDir dir;
};

TEST_F(Templates, InstancesStartAsTheirTemplateAndKeepWhatTheySay) {
    const engine::TileMap map = maps::load_tiled(write_tmx());
    // A reference into map, so the map has to stay in a variable for as long as o is used.
    const auto& o = map.layers.at(1).objects()->objects;
    // Stops the test when the count is wrong, as the indexing below would otherwise run past the
    // end.
    ASSERT_EQ(o.size(), 7u);
    // The template's tile 2 of sets/ground.tsx, flipped: the map has that tileset from gid 5.
    EXPECT_EQ(o[0].shape, ObjectShape::tile);
    // Gid 2 of a set that starts at 1 is local id 1, and 5 + 1 = 6 in the map; the horizontal flip
    // comes along.
    EXPECT_EQ(o[0].tile, (Cell{6, true, false, false}));
    EXPECT_EQ(o[0].name, "tree");
    EXPECT_EQ(o[0].type, "prop");
    EXPECT_EQ(o[0].position, (engine::MapPoint{10, 20}));
    EXPECT_EQ(o[0].width, 16);
    EXPECT_EQ(*o[0].properties.get<std::int64_t>("h"), 3);
    EXPECT_EQ(*o[0].properties.get<std::string>("kind"), "oak");

    EXPECT_EQ(o[1].name, "pine");
    EXPECT_EQ(o[1].width, 30);
    EXPECT_EQ(o[1].height, 40);
    // Properties merge by name: h is replaced, kind is inherited and new is added, which makes
    // three rather than four.
    ASSERT_EQ(o[1].properties.size(), 3u);
    EXPECT_EQ(*o[1].properties.get<std::int64_t>("h"), 7) << "the instance's own value";
    EXPECT_EQ(*o[1].properties.get<std::string>("kind"), "oak") << "the template's";
    EXPECT_EQ(*o[1].properties.get<std::string>("new"), "yes");

    // Object 3 gives a width of 30 and no height, so the template's 16 stays.
    EXPECT_EQ(o[2].width, 16) << "one side given is no size of its own";

    EXPECT_EQ(o[3].shape, ObjectShape::polygon);
    EXPECT_EQ(o[3].points.size(), 3u);
    EXPECT_EQ(o[3].rotation, 10);

    // The instance's point replaces the ellipse, yet the template's width is kept.
    EXPECT_EQ(o[4].shape, ObjectShape::point);
    EXPECT_EQ(o[4].width, 10);

    // An instance's gid is not renumbered, and the flip of the template's tile does not carry over
    // to it.
    EXPECT_EQ(o[5].tile, Cell{3}) << "the instance's own tile, in the map's numbering";
    EXPECT_EQ(o[5].name, "tree");

    EXPECT_EQ(o[6].type, "big");
    // A rotation written as 0 replaces the template's 5, so a value given as zero has to be told
    // apart from one left out.
    EXPECT_EQ(o[6].rotation, 0);
    EXPECT_FALSE(o[6].visible);
    EXPECT_EQ(o[6].shape, ObjectShape::ellipse);
}

TEST_F(Templates, JsonMapsAndTemplatesReadAsTheTmxOnes) {
    const engine::TileMap from_tmx = maps::load_tiled(write_tmx());
    const engine::TileMap from_json = maps::load_tiled(write_tmj());
    EXPECT_EQ(describe(from_json, dir.path()), describe(from_tmx, dir.path()));
    EXPECT_TRUE(from_json == from_tmx);
}

// The editor itself, detaching every object from its template, in both its formats.
TEST_F(Templates, ReadAsTheEditorDetachesThem) {
    if (!have_program("tiled")) GTEST_SKIP() << "Tiled (Debian package tiled) is not installed";
    const engine::TileMap from_tmx = maps::load_tiled(write_tmx());
    // The one word serves as the editor's export format and as the extension of the file it
    // writes.
    for (const char* format : {"tmx", "json"}) {
        SCOPED_TRACE(format);
        const std::string out = std::string("detached.") + format;
        // The cd lets the bare file names, the log's among them, land in the test's folder, and
        // the quotes keep a path with spaces whole. The offscreen platform lets Qt run without a
        // display.
        const std::string command = "cd '" + dir.path().string() + "' && QT_QPA_PLATFORM=offscreen tiled --export-map " +
                                    format + " --detach-templates town.tmx " + out + " >tiled.log 2>&1";
        // A failed export ends the test here, since there may be no file to load; the log says
        // why.
        ASSERT_EQ(std::system(command.c_str()), 0) << read_file_or_empty(dir / "tiled.log");
        const engine::TileMap detached = maps::load_tiled(dir / out);
        EXPECT_EQ(describe(detached, dir.path()), describe(from_tmx, dir.path()));
        EXPECT_TRUE(detached == from_tmx);
    }
}

}  // namespace
