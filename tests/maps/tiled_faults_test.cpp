// A map that cannot be used is one MapError: one line naming the file at fault, the line and
// column where the format gives them, and what is wrong. Never a crash, never a hang, never an
// allocation the size a hostile file asks for.
#include "tarvelune/maps/tiled.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "tests/support/map_files.hpp"

namespace {

using namespace support;

// A good map, line by line; each case replaces one line. Line 3 is the tileset, line 5 the data.
const std::vector<std::string> GOOD_TMX = {
    R"(<?xml version="1.0" encoding="UTF-8"?>)",
    R"(<map orientation="isometric" width="2" height="1" tilewidth="16" tileheight="8" infinite="0">)",
    R"( <tileset firstgid="1" name="t" tilewidth="16" tileheight="8" tilecount="4" columns="2"><image source="tiles.png"/></tileset>)",
    R"( <layer id="1" name="ground" width="2" height="1">)",
    R"(  <data encoding="csv">1,2</data>)",
    R"( </layer>)",
    R"(</map>)",
};

// The same in JSON. Line 2 is the tileset, line 3 the layer, line 4 its data.
const std::vector<std::string> GOOD_TMJ = {
    R"({"type":"map", "orientation":"isometric", "width":2, "height":1, "tilewidth":16, "tileheight":8, "infinite":false,)",
    R"( "tilesets":[{"firstgid":1, "name":"t", "tilewidth":16, "tileheight":8, "tilecount":4, "columns":2, "image":"tiles.png"}],)",
    R"( "layers":[{"type":"tilelayer", "id":1, "name":"ground", "width":2, "height":1,)",
    R"(   "data":[1, 2]}]})",
};

std::string replaced(const std::vector<std::string>& lines, std::size_t line, const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i + 1 == line ? text : lines[i]) + "\n";
    return out;
}

// Nests the groups inside one another on a single line: 2 gives two opening tags, then two closing
// ones. Each opening tag is 7 characters, which the column of the deep_groups case counts on.
std::string nested_groups(int count) {
    std::string groups;
    for (int i = 0; i < count; ++i) groups += "<group>";
    for (int i = 0; i < count; ++i) groups += "</group>";
    return groups;
}

std::string b64_words(const std::vector<std::uint32_t>& w) { return base64(words_bytes(w)); }

// One case of the table: the change that spoils a good map, and the error that must come of it.
struct Fault {
    // Ends up in the test's name, so it must be unique and hold letters, digits and underscores
    // only.
    const char* name;
    bool json;           // which good map it changes
    std::size_t line;    // the line it replaces
    std::string text;    // with this
    // Mostly the map itself, but a malformed tileset or template is blamed on its own file, such
    // as bad.tsx.
    const char* faulty;  // the file the error names, in the scratch folder
    // Counted from 1. JSON cases have a place only where the text itself is malformed; a wrong
    // value in well-formed JSON has 0 for both.
    std::size_t at_line, at_column;  // where it says the fault is; 0 for nowhere
    // Looked for anywhere in the cause, so a case can leave out a path or the wording of a
    // library.
    std::string says;    // what the cause says, in part
};

// Malformed text is placed where parsing stops: in malformed_xml, column 29 is the d of dta.
// Otherwise a TMX place is the start of an element: in missing_image, column 63 is the bracket of
// the image tag. In deep_groups, 9 characters come before the first group, so the 65th opens at 10
// + 7 * 64 = 458. The size cases pass the limit in different ways: 6000 x 6000 is 36000000 cells,
// over 33554432, while two one-cell chunks span 2000000000 + 2000000000 + 1 = 4000000001 columns,
// which a 32-bit int cannot hold.
const Fault FAULTS[] = {
    // Malformed files.
    {"malformed_xml", false, 5, R"(  <data encoding="csv">1,2</dta>)", "m.tmx", 5, 29, "malformed XML: start-end tags mismatch"},
    {"malformed_json", true, 4, R"(   "data":[1, 2}]})", "m.tmj", 4, 16, "malformed JSON: "},
    {"not_a_map_element", false, 2, R"(<tileset/><map orientation="isometric" width="2" height="1" tilewidth="16" tileheight="8">)", "m.tmx", 2, 1,
     "the root element is <tileset>, not <map>"},
    // Orientations other than isometric.
    {"orthogonal", false, 2, R"(<map orientation="orthogonal" width="2" height="1" tilewidth="16" tileheight="8">)", "m.tmx", 2, 1,
     "the map is \"orthogonal\"; only isometric maps are read"},
    {"hexagonal", false, 2, R"(<map orientation="hexagonal" width="2" height="1" tilewidth="16" tileheight="8">)", "m.tmx", 2, 1,
     "the map is \"hexagonal\"; only isometric maps are read"},
    {"staggered_json", true, 1, R"({"orientation":"staggered", "width":2, "height":1, "tilewidth":16, "tileheight":8,)", "m.tmj", 0, 0,
     "the map is \"staggered\"; only isometric maps are read"},
    // Encodings and compressions.
    {"unknown_encoding", false, 5, R"(  <data encoding="base65">AAAA</data>)", "m.tmx", 5, 3, "layer \"ground\": unknown encoding \"base65\""},
    {"unknown_encoding_json", true, 4, R"(   "encoding":"hex", "data":"00"}]})", "m.tmj", 0, 0, "layer \"ground\": unknown encoding \"hex\""},
    {"unknown_compression", false, 5, R"(  <data encoding="base64" compression="lz4">AAAAAAAAAAA=</data>)", "m.tmx", 5, 3,
     "unknown compression \"lz4\""},
    {"not_base64", false, 5, R"(  <data encoding="base64">AA*A</data>)", "m.tmx", 5, 3, "the base64 data holds '*', which is not base64"},
    {"corrupt_zlib", false, 5, R"(  <data encoding="base64" compression="zlib">)" + base64("certainly not zlib") + "</data>", "m.tmx", 5, 3,
     "the zlib data is corrupt"},
    {"cut_gzip", false, 5,
     R"(  <data encoding="base64" compression="gzip">)" + base64(gzip_bytes(words_bytes({1, 2})).substr(0, 12)) + "</data>", "m.tmx", 5,
     3, "the gzip data stops before its end"},
    {"corrupt_zstd_json", true, 4, R"(   "encoding":"base64", "compression":"zstd", "data":")" + base64("certainly not zstd") + R"("}]})",
     "m.tmj", 0, 0, "layer \"ground\": the zstd data is corrupt"},
    {"zlib_after_its_end", false, 5,
     R"(  <data encoding="base64" compression="zlib">)" + base64(zlib_bytes(words_bytes({1, 2})) + "junk") + "</data>", "m.tmx", 5, 3,
     "the zlib data goes on after the end of its stream"},
    {"compressed_csv", false, 5, R"(  <data encoding="csv" compression="zlib">1,2</data>)", "m.tmx", 5, 3,
     "only base64 data is compressed, not csv"},
    // Data shorter or longer than its layer.
    {"csv_short", false, 5, R"(  <data encoding="csv">1</data>)", "m.tmx", 5, 3, "the data has 1 cell where its layer has 2"},
    {"csv_long", false, 5, R"(  <data encoding="csv">1,2,3</data>)", "m.tmx", 5, 3, "the data has more cells than the 2 of its layer"},
    {"csv_not_a_number", false, 5, R"(  <data encoding="csv">1,x</data>)", "m.tmx", 5, 3, "value 2 of the CSV data is \"x\", not a tile id"},
    {"csv_too_large", false, 5, R"(  <data encoding="csv">1,4294967296</data>)", "m.tmx", 5, 3,
     "value 2 of the CSV data is \"4294967296\", not a tile id"},
    {"base64_short", false, 5, "  <data encoding=\"base64\">" + b64_words({1}) + "</data>", "m.tmx", 5, 3,
     "the data has 1 cell where its layer has 2"},
    {"base64_half_a_cell", false, 5, "  <data encoding=\"base64\">" + base64("12345") + "</data>", "m.tmx", 5, 3,
     "the data is 5 bytes, not a whole number of 4-byte cells"},
    {"zlib_long", false, 5, R"(  <data encoding="base64" compression="zlib">)" + base64(zlib_bytes(words_bytes({1, 2, 3}))) + "</data>",
     "m.tmx", 5, 3, "the data has more cells than the 2 of its layer"},
    {"zstd_short", false, 5, R"(  <data encoding="base64" compression="zstd">)" + base64(zstd_bytes(words_bytes({1}))) + "</data>", "m.tmx",
     5, 3, "the data has 1 cell where its layer has 2"},
    {"json_array_short", true, 4, R"(   "data":[1]}]})", "m.tmj", 0, 0, "layer \"ground\": the data has 1 cell where its layer has 2"},
    {"json_data_of_another_kind", true, 4, R"(   "data":"1,2"}]})", "m.tmj", 0, 0,
     "layer \"ground\": \"data\" is a string, not an array of tile ids"},
    {"json_data_not_tile_ids", true, 4, R"(   "data":[1, -2]}]})", "m.tmj", 0, 0, "layer \"ground\": value 2 of \"data\" is not a tile id"},
    {"json_data_past_32_bits", true, 4, R"(   "data":[4294967296, 1]}]})", "m.tmj", 0, 0, "value 1 of \"data\" is not a tile id"},
    {"no_data", false, 5, "  <!-- no data -->", "m.tmx", 4, 2, "layer \"ground\": it has no <data>"},
    // Tile ids in no tileset.
    {"gid_past_the_tileset", false, 5, R"(  <data encoding="csv">1,9</data>)", "m.tmx", 5, 3,
     "cell (1, 0) names tile id 9, which is in no tileset"},
    {"flipped_gid_past_the_tileset", true, 4, R"(   "data":[2147483657, 1]}]})", "m.tmj", 0, 0,
     "cell (0, 0) names tile id 9, which is in no tileset"},
    {"gid_before_the_tileset", false, 3,
     R"( <tileset firstgid="3" name="t" tilewidth="16" tileheight="8" tilecount="4" columns="2"><image source="tiles.png"/></tileset>)",
     "m.tmx", 5, 3, "cell (0, 0) names tile id 1, which is in no tileset"},
    // Missing or unreadable images and tileset files.
    {"missing_image", false, 3,
     R"( <tileset firstgid="1" name="t" tilewidth="16" tileheight="8"><image source="art/gone.png"/></tileset>)", "m.tmx", 3, 63,
     "art/gone.png\": No such file or directory"},
    {"not_an_image", true, 2, R"( "tilesets":[{"firstgid":1, "name":"t", "tilewidth":16, "tileheight":8, "image":"notes.txt"}],)", "m.tmj", 0,
     0, "tileset \"t\": cannot read the image \""},
    {"missing_tileset_file", false, 3, R"( <tileset firstgid="1" source="sets/gone.tsx"/>)", "m.tmx", 3, 2,
     "sets/gone.tsx\": No such file or directory"},
    {"tileset_file_malformed", false, 3, R"( <tileset firstgid="1" source="bad.tsx"/>)", "bad.tsx", 2, 77, "malformed XML: "},
    {"tileset_file_of_no_format", true, 2, R"( "tilesets":[{"firstgid":1, "source":"notes.txt"}],)", "m.tmj", 0, 0,
     "notes.txt\" is neither XML nor JSON"},
    {"tileset_file_json_malformed", true, 2, R"( "tilesets":[{"firstgid":1, "source":"bad.tsj"}],)", "bad.tsj", 1, 13, "malformed JSON: "},
    // Tilesets that contradict themselves.
    {"two_tilesets_one_first_gid", false, 3,
     R"( <tileset firstgid="1" source="good.tsx"/><tileset firstgid="1" source="good.tsx"/>)", "m.tmx", 2, 1,
     "two tilesets start at gid 1"},
    {"animation_of_a_missing_tile", false, 3,
     R"( <tileset firstgid="1" name="t" tilewidth="16" tileheight="8"><image source="tiles.png"/><tile id="0"><animation><frame tileid="9" duration="5"/></animation></tile></tileset>)",
     "m.tmx", 3, 2, "the animation of tile 0 shows tile 9, which the tileset does not have"},
    {"tile_listed_twice", false, 3,
     R"( <tileset firstgid="1" name="t" tilewidth="16" tileheight="8"><image source="tiles.png"/><tile id="1"/><tile id="1"/></tileset>)",
     "m.tmx", 3, 2, "tile 1 is listed twice"},
    // Values that are not what they must be.
    {"width_not_a_number", false, 2, R"(<map orientation="isometric" width="two" height="1" tilewidth="16" tileheight="8">)", "m.tmx", 2, 1,
     "<map> width: \"two\" is not a whole number"},
    {"no_height", false, 2, R"(<map orientation="isometric" width="2" tilewidth="16" tileheight="8">)", "m.tmx", 2, 1, "<map> has no height"},
    {"width_of_another_kind", true, 3, R"( "layers":[{"type":"tilelayer", "id":1, "name":"ground", "width":"2", "height":1,)", "m.tmj", 0, 0,
     "layer \"ground\": \"width\" is a string, not a whole number"},
    {"bad_colour", false, 2, R"(<map orientation="isometric" width="2" height="1" tilewidth="16" tileheight="8" backgroundcolor="#12">)",
     "m.tmx", 2, 1, "<map> backgroundcolor: \"#12\" is not a colour"},
    {"unknown_property_type", false, 6, R"( <properties><property name="v" type="vector" value="1"/></properties></layer>)", "m.tmx", 6, 14,
     "property \"v\": unknown property type \"vector\""},
    {"unknown_layer_type", true, 3, R"( "layers":[{"type":"tilelayr", "id":1, "name":"ground", "width":2, "height":1,)", "m.tmj", 0, 0,
     "layer \"ground\": unknown layer type \"tilelayr\""},
    // Object templates that cannot be used.
    {"missing_template", false, 6, R"( </layer><objectgroup id="2"><object id="1" template="tree.tx" x="1" y="1"/></objectgroup>)",
     "m.tmx", 6, 30, "cannot read the template \""},
    {"template_malformed", false, 6, R"( </layer><objectgroup id="2"><object id="1" template="bad.tx" x="1" y="1"/></objectgroup>)",
     "bad.tx", 2, 12, "malformed XML: "},
    {"template_of_a_template", false, 6, R"( </layer><objectgroup id="2"><object id="1" template="twice.tx" x="1" y="1"/></objectgroup>)",
     "twice.tx", 1, 11, "a template is not made from another template"},
    {"template_tileset_not_the_maps", true, 4,
     R"(   "data":[1, 2]}, {"type":"objectgroup", "id":2, "objects":[{"id":3, "template":"tile.tj", "x":1, "y":1}]}]})", "m.tmj", 0,
     0, "object 3 of layer 2 of the layers of the map: its template's tileset \""},
    {"chunks_in_a_finite_map", false, 5, R"(  <data encoding="csv"><chunk x="0" y="0" width="2" height="1">1,2</chunk></data>)", "m.tmx", 5, 3,
     "only an infinite map's layer data is in <chunk>s"},
    // Sizes no map needs: refused before anything is made for them.
    {"huge_map", false, 2, R"(<map orientation="isometric" width="2147483647" height="2147483647" tilewidth="16" tileheight="8">)", "m.tmx",
     2, 1, "the map is 2147483647 x 2147483647 cells, more than the 33554432 a map may hold"},
    {"huge_map_json", true, 1, R"({"orientation":"isometric", "width":2147483647, "height":2147483647, "tilewidth":16, "tileheight":8,)",
     "m.tmj", 0, 0, "the map is 2147483647 x 2147483647 cells, more than the 33554432 a map may hold"},
    {"huge_layer", false, 4, R"( <layer id="1" name="ground" width="6000" height="6000">)", "m.tmx", 4, 2,
     "layer \"ground\": a layer of 6000 x 6000 cells takes the map past the 33554432 cells a map may hold"},
    {"far_apart_chunks", false, 2,
     R"(<map orientation="isometric" width="2" height="1" tilewidth="16" tileheight="8" infinite="1"><layer id="1" name="ground"><data encoding="csv"><chunk x="-2000000000" y="0" width="1" height="1">1</chunk><chunk x="2000000000" y="9" width="1" height="1">1</chunk></data></layer>)",
     "m.tmx", 2, 94, "a layer of 4000000001 x 10 cells takes the map past the 33554432 cells a map may hold"},
    {"chunk_past_int", false, 2,
     R"(<map orientation="isometric" width="2" height="1" tilewidth="16" tileheight="8" infinite="1"><layer id="1" name="ground"><data encoding="csv"><chunk x="2147483647" y="0" width="16" height="16"></chunk></data></layer>)",
     "m.tmx", 2, 143, "reach past the coordinates a map may use"},
    {"huge_tile", false, 2, R"(<map orientation="isometric" width="2" height="1" tilewidth="100000" tileheight="8">)", "m.tmx", 2, 1,
     "<map> tilewidth: \"100000\" is not from 1 to 4096"},
    {"deep_groups", false, 6, " </layer>" + nested_groups(70), "m.tmx", 6, 10 + 7 * 64,
     "groups or class properties nest deeper than 64 levels"},
};

// Holds the files the spoiled maps refer to. Each case runs on an object of its own, and its test
// writes the one map it needs beside them.
class Faults : public testing::TestWithParam<Fault> {
protected:
    void SetUp() override {
        dir.write_atlas("tiles.png", 2, 2, 16, 8);
        // Neither an image nor XML nor JSON, so it serves both as a tileset's image and as a
        // tileset file of no known format.
        dir.write("notes.txt", "some notes, not an image\n");
        dir.write("bad.tsx", "<?xml version=\"1.0\"?>\n<tileset name=\"t\" tilewidth=\"16\" tileheight=\"8\"><image source=\"tiles.png\"></tileset>\n");
        // A comma is missing after "t", so parsing stops at the quote in column 13.
        dir.write("bad.tsj", "{\"name\":\"t\" \"tilewidth\":16}\n");
        dir.write("bad.tx", "<template>\n <object></template>\n");
        // The template it names is malformed as well. The error is still expected in twice.tx, at
        // its object, so the reference has to be refused before bad.tx is parsed.
        dir.write("twice.tx", "<template><object template=\"bad.tx\"/></template>\n");
        // Its tileset is a file, while the good JSON map has its tileset written inside it. The
        // template's gid 1 therefore has no counterpart in the map.
        dir.write("tile.tj", R"({"type":"template", "tileset":{"firstgid":1, "source":"good.tsx"}, "object":{"gid":1, "width":16, "height":8}})");
        // Sound in itself: the map that names it twice is at fault for giving both the same first
        // gid.
        dir.write("good.tsx", "<tileset name=\"t\" tilewidth=\"16\" tileheight=\"8\"><image source=\"tiles.png\"/></tileset>\n");
    }
    MapDir dir;
};

// Checks the error twice over: by its parts, then as the whole message put together from those
// parts.
TEST_P(Faults, AreOneLineNamingTheFileThePlaceAndTheCause) {
    const Fault& f = GetParam();
    // Both the name and the good map follow json, so the reader gets content that agrees with the
    // extension.
    const std::filesystem::path map = dir.write(f.json ? "m.tmj" : "m.tmx", replaced(f.json ? GOOD_TMJ : GOOD_TMX, f.line, f.text));
    try {
        // The result is dropped: what counts is that the call throws. Any exception other than a
        // MapError passes the handler by and fails the test.
        maps::load_tiled(map);
        FAIL() << "the map was read";
    } catch (const maps::MapError& e) {
        // The path has to be equal, not merely lead to the same file. For a missing image this is
        // the map that names it, not the image.
        const std::filesystem::path faulty = dir / f.faulty;
        EXPECT_EQ(e.file(), faulty);
        EXPECT_EQ(e.line(), f.at_line);
        EXPECT_EQ(e.column(), f.at_column);
        // The cause is the message without the file and the place. On a mismatch the whole of it
        // is printed.
        EXPECT_NE(e.cause().find(f.says), std::string::npos) << e.cause();
        std::ostringstream expected;
        expected << "cannot load \"" << faulty.string() << "\": ";
        if (f.at_line > 0) expected << "line " << f.at_line << ", column " << f.at_column << ": ";
        EXPECT_EQ(std::string(e.what()), expected.str() + e.cause());
        // Covers the whole message, so text taken from a library or from the map may not bring a
        // line break with it.
        EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << "one line";
    }
}

// Makes one test per row of the table and takes its name from the row, so a single fault can be
// run by itself.
INSTANTIATE_TEST_SUITE_P(EveryFault, Faults, testing::ValuesIn(FAULTS), [](const auto& info) { return std::string(info.param.name); });

// The good maps the faults start from are good, so each fault is its own line's doing.
TEST(Faults, StartFromGoodMaps) {
    // A plain TEST does not use the fixture, even under the same suite name, so it makes its own
    // folder and atlas.
    MapDir dir;
    dir.write_atlas("tiles.png", 2, 2, 16, 8);
    // The good maps name no file but tiles.png, so the atlas above is all they need.
    for (const auto& [name, lines] : {std::pair{"m.tmx", GOOD_TMX}, std::pair{"m.tmj", GOOD_TMJ}}) {
        const engine::TileMap map = maps::load_tiled(dir.write(name, replaced(lines, 0, "")));
        // The second value of the data, 1,2, lies at column 1 of the one row. Reading it back
        // shows that the layer was decoded and not just accepted.
        EXPECT_EQ(map.layers.at(0).tiles()->cell(1, 0), engine::Cell{2}) << name;
    }
}

// What is wrong with the file itself, before any of it is read.
TEST(FileFaults, AreOneLineNamingTheFile) {
    // The bad files all end in .tmx, so the reader cannot tell them from a map by name and has to
    // look at what is there.
    MapDir dir;
    dir.write("empty.tmx", "");
    dir.write("words.tmx", "just some words\n");
    std::filesystem::create_directory(dir / "folder.tmx");
    // Stops the test if the pipe cannot be made, as its case would then report a missing file
    // instead.
    ASSERT_EQ(::mkfifo((dir / "fifo.tmx").c_str(), 0600), 0);  // nobody writes it: a reader that waited would hang
    // The file's name and its full cause. Here the cause is compared whole, not searched for a
    // part.
    const std::pair<const char*, const char*> cases[] = {
        {"missing.tmx", "No such file or directory"},
        {"folder.tmx", "it is a folder, not a file"},
        {"fifo.tmx", "it is not a plain file"},
        {"empty.tmx", "it is not a Tiled map (neither XML nor JSON)"},
        {"words.tmx", "it is not a Tiled map (neither XML nor JSON)"},
    };
    for (const auto& [name, cause] : cases) {
        SCOPED_TRACE(name);
        try {
            maps::load_tiled(dir / name);
            // Unlike FAIL, this does not return, so the remaining files are still tried.
            ADD_FAILURE() << "read";
        } catch (const maps::MapError& e) {
            // The cause follows the file name directly: with nothing read there is no line to
            // give, and the line below expects 0.
            EXPECT_EQ(e.what(), "cannot load \"" + (dir / name).string() + "\": " + cause);
            EXPECT_EQ(e.line(), 0u);
        }
    }
    // The loader for a tileset on its own reports by the same type of error as the one for maps.
    EXPECT_THROW(maps::load_tiled_tileset(dir / "words.tmx"), maps::MapError);
}

TEST(FileFaults, AnUnreadableFileIsOneLine) {
    // Permission bits do not stop root from reading, so the load would succeed and the test would
    // fail for no fault of the reader.
    if (support::running_as_root()) GTEST_SKIP() << "root reads every file";
    MapDir dir;
    // Writes a good map, so the permission is the one thing that can stop it from loading.
    const std::filesystem::path map = dir.write("locked.tmx", replaced(GOOD_TMX, 0, ""));
    // Taken away after the file is written, as writing it needs the permission.
    std::filesystem::permissions(map, std::filesystem::perms::none);
    try {
        maps::load_tiled(map);
        FAIL() << "read";
    } catch (const maps::MapError& e) {
        // The cause is the system's own text for a refused open, and no line or column comes
        // before it.
        EXPECT_EQ(e.what(), "cannot load \"" + map.string() + "\": Permission denied");
    }
}

// A map error is an asset error: a game that catches those for its images catches maps too.
TEST(FileFaults, AreAssetErrors) {
    MapDir dir;
    // EXPECT_THROW catches by reference to the type it names, so an error of a derived class
    // counts. This would fail if MapError no longer had AssetError as its base.
    EXPECT_THROW(maps::load_tiled(dir / "missing.tmj"), gfx::AssetError);
}

}  // namespace
