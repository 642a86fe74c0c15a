// Every feature of Tiled's files that the reader reads, from a map using them all: what lands in
// the model, the same from TMX and from JSON, and the same as Tiled's own JSON export.
#include "tarvelune/maps/tiled.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/map_files.hpp"
#include "tests/maps/town_map.hpp"

namespace {

using namespace support;
using namespace maps_test;
using engine::Cell;
using engine::ObjectShape;

// GoogleTest builds a new fixture object for each test, so each one works in its own directory,
// with the assets already there before the test body writes a map beside them.
class TownMap : public testing::Test {
protected:
    void SetUp() override { write_town_assets(dir); }
    MapDir dir;
};

TEST_F(TownMap, TmxMapTilesetsAndPropertiesLandInTheModel) {
    // The writer returns the path of the map it wrote, so one expression both creates the file and
    // loads it.
    const engine::TileMap map = maps::load_tiled(write_town_tmx(dir));
    EXPECT_EQ(map.width, 3);
    EXPECT_EQ(map.height, 2);
    EXPECT_EQ(map.tile_width, 16);
    EXPECT_EQ(map.tile_height, 8);
    EXPECT_FALSE(map.infinite);
    EXPECT_EQ(map.render_order, engine::RenderOrder::left_up);
    // Tiled's own colour text puts alpha first, as #AARRGGBB, while Rgba holds it last; a reader
    // that mixed up the two orders would fail here, since all four channels differ.
    EXPECT_EQ(map.background, (gfx::Rgba{0x10, 0x20, 0x30, 0x80}));
    EXPECT_EQ(map.parallax_origin, (gfx::ScreenPos{5, -6}));

    // Every type of property, a class of typed members, a string written as the element's text.
    const engine::Properties& p = map.properties;
    // The count catches properties that should not be there; the look-ups below only show that the
    // expected nine are present.
    ASSERT_EQ(p.size(), 9u);
    EXPECT_EQ(*p.get<std::int64_t>("count"), -3);
    EXPECT_EQ(p.get<engine::ObjectProperty>("door")->id, 1);
    // A file property is expected as a path under the map's folder, not as the relative text a map
    // stores, so code using the model need not know where the map lay.
    EXPECT_EQ(p.get<engine::FileProperty>("notes")->path, dir.path() / "docs/notes.txt");
    EXPECT_EQ(*p.get<bool>("open"), true);
    EXPECT_EQ(*p.get<std::string>("poem"), "line one\nline two");
    EXPECT_EQ(*p.get<double>("ratio"), 2.5);
    EXPECT_EQ(*p.get<gfx::Rgba>("shade"), (gfx::Rgba{0x10, 0x20, 0x30, 0xFF}));
    EXPECT_EQ(*p.get<std::string>("title"), "Town");
    EXPECT_EQ(p.get<double>("title"), nullptr) << "a property of another type is not found as this one";
    const engine::Property* shop = p.find("shop");
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->custom_type, "Shop");
    // The value is a variant, and std::get throws if it holds another alternative, so a class read
    // as a plain value fails the test at this point.
    const auto& members = std::get<engine::ClassProperty>(shop->value).members;
    EXPECT_EQ(*members.get<std::string>("owner"), "Ada");
    EXPECT_EQ(*members.get<std::int64_t>("stock"), 12);

    // The atlas, from its own file, its image named from that file's folder, magenta made clear.
    ASSERT_EQ(map.tilesets.size(), 2u);
    const engine::Tileset& ground = map.tilesets[0];
    EXPECT_EQ(ground.name, "ground");
    EXPECT_EQ(ground.source, dir.path() / "sets/ground.tsx");
    // Paths compare element by element, without looking at the disk, so one still holding sets/..
    // would not equal this one: the reader has to normalise what it joins.
    EXPECT_EQ(ground.image_source, dir.path() / "art/tiles.png");
    EXPECT_EQ(ground.first_gid, 1u);
    EXPECT_EQ(ground.margin, 1);
    EXPECT_EQ(ground.spacing, 2);
    EXPECT_EQ(ground.columns, 2);
    EXPECT_EQ(ground.tile_count, 4u);
    EXPECT_EQ(ground.tile_offset, (engine::TileOffset{2, -3}));
    EXPECT_EQ(*ground.properties.get<std::string>("kind"), "grass");
    ASSERT_NE(ground.image, nullptr);
    // With a margin of 1, pixel (0, 0) lies in the margin and (1, 1) is the first pixel of tile 0,
    // so this pair checks both sides of the colour key.
    EXPECT_EQ(ground.image->pixel(0, 0).a, 0) << "the margin's magenta is transparent";
    EXPECT_EQ(ground.image->pixel(1, 1).a, 255);
    const auto tile3 = ground.tile_image(3);
    ASSERT_TRUE(tile3);
    // Tile 3 on 2 columns is column 1, row 1. Each step is a tile plus the spacing, 16 + 2 across
    // and 8 + 2 down, and the margin of 1 comes on top: (19, 11).
    EXPECT_EQ(tile3->source, (gfx::Rect{1 + 18, 1 + 10, 16, 8}));
    const gfx::Rgba inside = ground.image->pixel(tile3->source.x, tile3->source.y);
    // The channels are packed as alpha, red, green, blue to match tile_colour. Each is widened
    // before its shift, because a byte is promoted to a signed int, which an alpha of 255 moved up
    // 24 bits would not fit.
    EXPECT_EQ(std::uint32_t(inside.a) << 24 | std::uint32_t(inside.r) << 16 | std::uint32_t(inside.g) << 8 | inside.b,
              tile_colour(3));
    // The set counts four tiles but lists one: an entry exists for a tile with data of its own,
    // not for each picture in the atlas.
    ASSERT_EQ(ground.tiles.size(), 1u);
    EXPECT_EQ(ground.tiles[0].type, "water");
    // Each frame is a tile id within this set, not a gid, and its duration in milliseconds.
    EXPECT_EQ(ground.tiles[0].animation, (std::vector<engine::TileFrame>{{1, 100}, {2, 200}}));
    EXPECT_EQ(*ground.tiles[0].properties.get<bool>("deep"), true);

    // The collection, embedded, ids with a gap.
    const engine::Tileset& props = map.tilesets[1];
    EXPECT_TRUE(props.collection());
    EXPECT_EQ(props.first_gid, 5u);
    EXPECT_EQ(props.object_alignment, engine::ObjectAlignment::bottom);
    EXPECT_TRUE(props.has_tile(0));
    EXPECT_FALSE(props.has_tile(1));
    EXPECT_TRUE(props.has_tile(3));
    // In a collection each tile has its own image, so the source rectangle starts at (0, 0) and
    // covers the whole picture.
    EXPECT_EQ(props.tile_image(3)->source, (gfx::Rect{0, 0, 10, 12}));
    // The list goes by position, not by tile id: with the gap in the ids, tile 3 is found at index
    // 1.
    ASSERT_EQ(props.tiles.size(), 2u);
    EXPECT_EQ(props.tiles[1].type, "tree");
    EXPECT_EQ(props.tiles[1].probability, 0.5);
    ASSERT_EQ(props.tiles[1].collision.size(), 1u);
    EXPECT_EQ(props.tiles[1].collision[0].width, 3);

    // The set starts at gid 5, so gid 8 is its tile 3. The reference must point at the set inside
    // this map, as the address is compared, not a copy's contents.
    EXPECT_EQ(map.tile(8), (engine::TileRef{&props, 3}));
    // Gid 6 would be tile 1 of the collection, which falls in the gap, so a gid inside a set's
    // range can still name no tile.
    EXPECT_FALSE(map.tile(6));
}

TEST_F(TownMap, TmxLayersLandInTheModel) {
    const engine::TileMap map = maps::load_tiled(write_town_tmx(dir));
    ASSERT_EQ(map.layers.size(), 2u);

    const engine::Layer& ground = map.layers[0];
    EXPECT_EQ(ground.name, "ground");
    EXPECT_EQ(ground.id, 1);
    EXPECT_EQ(ground.opacity, 0.5);
    EXPECT_EQ(ground.tint, (gfx::Rgba{255, 0, 0, 255}));
    EXPECT_EQ(ground.offset, (gfx::ScreenPos{3, 4.5}));
    EXPECT_EQ(ground.parallax, (gfx::ScreenPos{0.5, 2}));
    EXPECT_EQ(*ground.properties.get<bool>("walkable"), false);
    const engine::TileLayer* cells = ground.tiles();
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->bounds(), (engine::CellRect{0, 0, 3, 2}));
    EXPECT_EQ(cells->cell(2, 0), (Cell{3}));
    // The three flags are the horizontal, vertical and diagonal flips. They are held apart from
    // the gid, which must come out as plain 1 with no flag bits left in it.
    EXPECT_EQ(cells->cell(1, 1), (Cell{1, true, false, false}));
    // A default Cell is the empty one, which Tiled writes as gid 0.
    EXPECT_EQ(cells->cell(2, 1), Cell{});

    const engine::Layer& town = map.layers[1];
    EXPECT_FALSE(town.visible);
    EXPECT_EQ(town.offset, (gfx::ScreenPos{-1, 0}));
    EXPECT_EQ(town.tint, (gfx::Rgba{255, 255, 255, 0x80}));
    ASSERT_NE(town.group(), nullptr);
    ASSERT_EQ(town.group()->layers.size(), 2u);

    // The accessors for a layer's kind give a pointer, so each is asserted non-null before use; a
    // layer of the wrong kind then ends this test instead of crashing the run.
    const engine::ImageLayer* sky = town.group()->layers[0].image();
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->image_source, dir.path() / "art/tiles.png");
    // The image pointers are compared, not the pixels: two separate reads of the same file would
    // fail here.
    EXPECT_EQ(sky->image, map.tilesets[0].image) << "one file, one colour made clear: read once";

    const engine::ObjectLayer* things = town.group()->layers[1].objects();
    ASSERT_NE(things, nullptr);
    EXPECT_EQ(things->order, engine::ObjectOrder::index);
    EXPECT_EQ(things->color, (gfx::Rgba{0, 255, 0, 255}));
    ASSERT_EQ(things->objects.size(), 7u);
    const auto& o = things->objects;
    EXPECT_EQ(o[0].name, "door");
    EXPECT_EQ(o[0].type, "portal");
    EXPECT_EQ(o[0].shape, ObjectShape::rectangle);
    EXPECT_EQ(o[0].position, (engine::MapPoint{32, 16}));
    EXPECT_EQ(o[0].rotation, 45);
    EXPECT_EQ(*o[0].properties.get<std::string>("to"), "inn");
    EXPECT_EQ(o[1].shape, ObjectShape::point);
    EXPECT_EQ(o[2].shape, ObjectShape::tile);
    // Gid 8 is tile 3 of the collection, whose first gid is 5; a tile object carries flip flags
    // just as a layer's cell does.
    EXPECT_EQ(o[2].tile, (Cell{8, true, true, false}));
    EXPECT_EQ(o[3].shape, ObjectShape::polygon);
    EXPECT_EQ(o[3].points, (std::vector<engine::MapPoint>{{0, 0}, {10, 0}, {10, 10.5}}));
    EXPECT_EQ(o[4].shape, ObjectShape::polyline);
    EXPECT_FALSE(o[4].visible);
    EXPECT_EQ(o[5].shape, ObjectShape::ellipse);
    EXPECT_EQ(o[6].shape, ObjectShape::text);
    EXPECT_EQ(o[6].text.text, "Hello");
    EXPECT_EQ(o[6].text.font_family, "Serif");
    EXPECT_EQ(o[6].text.pixel_size, 12);
    EXPECT_TRUE(o[6].text.wrap);
    EXPECT_TRUE(o[6].text.bold);
    EXPECT_EQ(o[6].text.horizontal, engine::HorizontalAlignment::center);
    EXPECT_EQ(o[6].text.vertical, engine::VerticalAlignment::bottom);

    // The layer sits inside the group, so the search has to go down into groups and return the
    // map's own layer, not a copy.
    EXPECT_EQ(map.find_layer("things"), &town.group()->layers[1]);
}

TEST_F(TownMap, JsonMapAndTilesetReadAsTheTmxOnes) {
    const engine::TileMap from_tmx = maps::load_tiled(write_town_tmx(dir));
    engine::TileMap from_json = maps::load_tiled(write_town_tmj(dir));
    EXPECT_EQ(from_json.tilesets[0].source, dir.path() / "sets/ground.tsj");
    // The two maps name different tileset files, and the source takes part in the comparison, so
    // it is checked on its own above and then made equal.
    from_json.tilesets[0].source = from_tmx.tilesets[0].source;
    // The descriptions are compared first because a mismatch prints readable text; the equality
    // below gives only true or false, but does not depend on what describe chooses to print.
    EXPECT_EQ(describe(from_json, dir.path()), describe(from_tmx, dir.path()));
    EXPECT_TRUE(from_json == from_tmx);
}

TEST_F(TownMap, TilesetFilesReadAlone) {
    // A tileset file holds no first gid, which belongs to the map using it, so the caller passes
    // one. Both files come from SetUp, as no map is written here.
    engine::Tileset tsx = maps::load_tiled_tileset(dir.path() / "sets/ground.tsx", 7);
    const engine::Tileset tsj = maps::load_tiled_tileset(dir.path() / "sets/ground.tsj", 7);
    EXPECT_EQ(tsx.first_gid, 7u);
    EXPECT_EQ(tsj.source, dir.path() / "sets/ground.tsj");
    tsx.source = tsj.source;
    EXPECT_TRUE(tsx == tsj);
}

// Tiled's own writer, headless: `kind` ("map" or "tileset") `from` exported as `format` to `to`,
// in `dir`.
bool tiled_export(const MapDir& dir, const std::string& kind, const std::string& format, const std::string& from,
                  const std::string& to) {
    // The cd happens in the child shell, so the test's own working directory stays put and
    // relative names resolve in the map's directory. The offscreen platform lets Qt start without
    // a display. The names are not quoted, so they must hold no spaces or shell characters; all
    // output goes to tiled.log for the failure messages.
    const std::string command = "cd '" + dir.path().string() + "' && QT_QPA_PLATFORM=offscreen tiled --export-" + kind +
                                " " + format + " " + from + " " + to + " >tiled.log 2>&1";
    return std::system(command.c_str()) == 0;
}

// Tiled's own JSON writer, run on the TMX files: its JSON must read as the TMX does. Tiled is a
// Debian package the build installs; without it, say so.
TEST_F(TownMap, TiledsJsonExportReadsAsTheTmx) {
    // The skip returns from the test body, so nothing below runs without the program, and the
    // result shows as skipped rather than passed.
    if (!have_program("tiled")) GTEST_SKIP() << "Tiled (Debian package tiled) is not installed";
    const auto exported = [&](const std::string& kind, const std::string& from, const std::string& to) {
        return tiled_export(dir, kind, "json", from, to);
    };
    // This also writes the town.tmx that the exports below start from, so it has to come first.
    // The map is not const because its shop property is replaced next.
    engine::TileMap from_tmx = maps::load_tiled(write_town_tmx(dir));
    // Tiled writes a custom type's name only with the project that declares the type.
    from_tmx.properties.set("shop", from_tmx.properties.find("shop")->value);
    ASSERT_TRUE(exported("map", "town.tmx", "exported.tmj")) << support::read_file_or_empty(dir / "tiled.log");
    // The export goes beside the original in sets, so that the relative path to the image is
    // resolved from the same folder.
    ASSERT_TRUE(exported("tileset", "sets/ground.tsx", "sets/exported.tsj")) << support::read_file_or_empty(dir / "tiled.log");
    const engine::TileMap from_tiled = maps::load_tiled(dir.path() / "exported.tmj");
    // No source is made equal first, unlike with the hand-written JSON: the exported map is
    // expected to go on naming sets/ground.tsx.
    EXPECT_EQ(describe(from_tiled, dir.path()), describe(from_tmx, dir.path()));
    EXPECT_TRUE(from_tiled == from_tmx);

    engine::Tileset tileset = maps::load_tiled_tileset(dir.path() / "sets/exported.tsj");
    tileset.source = from_tmx.tilesets[0].source;
    EXPECT_TRUE(tileset == from_tmx.tilesets[0]);
}

// An infinite map, its chunks in zlib, at negative cells: as Tiled writes it in JSON and, once
// more, in TMX.
TEST(TiledsExport, OfAnInfiniteMapReadsAsItsTmx) {
    if (!have_program("tiled")) GTEST_SKIP() << "Tiled (Debian package tiled) is not installed";
    MapDir dir;
    dir.write_atlas("tiles.png", 2, 2, 16, 8);
    // One chunk is 16 by 16 cells, row by row, so cell (x, y) within it is at y * 16 + x.
    std::vector<std::uint32_t> chunk(256, 0);
    chunk[0] = 1;
    // Index 17 is cell (1, 1) of the chunk, and the high bit is Tiled's vertical flip, stored in
    // the same word as the gid.
    chunk[17] = 2 | 0x40000000u;
    // Index 255 is the last cell, (15, 15). With both opposite corners filled, the bounds come out
    // the same whether taken from the chunks or from the filled cells.
    chunk[255] = 4;
    const std::string data = base64(zlib_bytes(words_bytes(chunk)));
    // The map still says 3 by 2 and the layer 32 by 16, but for an infinite map the chunks decide
    // where cells are. Both chunks hold the same data, one left of the origin and one above it.
    const engine::TileMap from_tmx = maps::load_tiled(dir.write("i.tmx", R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" tiledversion="1.8.2" orientation="isometric" renderorder="right-down" width="3" height="2" tilewidth="16" tileheight="8" infinite="1" nextlayerid="2" nextobjectid="1">
 <tileset firstgid="1" name="t" tilewidth="16" tileheight="8" tilecount="4" columns="2">
  <image source="tiles.png" width="32" height="16"/>
 </tileset>
 <layer id="1" name="ground" width="32" height="16">
  <data encoding="base64" compression="zlib">
   <chunk x="-16" y="0" width="16" height="16">)" + data + R"(</chunk>
   <chunk x="16" y="-16" width="16" height="16">)" + data + R"(</chunk>
  </data>
 </layer>
</map>
)"));
    // The chunks span x from -16 to 31 and y from -16 to 15, so the rectangle starts at (-16, -16)
    // and is 48 wide and 32 high.
    EXPECT_EQ(from_tmx.cell_bounds(), (engine::CellRect{-16, -16, 48, 32}));
    // Cell (-15, 1) is (1, 1) in the chunk at (-16, 0), the flipped one: the flag bit leaves the
    // gid and becomes the second flag.
    EXPECT_EQ(from_tmx.layers.at(0).tiles()->cell(-15, 1), (engine::Cell{2, false, true, false}));
    ASSERT_TRUE(tiled_export(dir, "map", "json", "i.tmx", "i.tmj")) << support::read_file_or_empty(dir / "tiled.log");
    // The second export reads the file the first one made, so their order matters, and a loss in
    // either direction shows up in again.tmx.
    ASSERT_TRUE(tiled_export(dir, "map", "tmx", "i.tmj", "again.tmx")) << support::read_file_or_empty(dir / "tiled.log");
    for (const char* name : {"i.tmj", "again.tmx"}) {
        const engine::TileMap exported = maps::load_tiled(dir / name);
        EXPECT_EQ(describe(exported, dir.path()), describe(from_tmx, dir.path())) << name;
        EXPECT_TRUE(exported == from_tmx) << name;
    }
}

}  // namespace
