// Tile layer data in every way Tiled writes it: CSV, base64 plain or compressed with zlib, gzip
// or zstd, XML tiles; whole or in chunks; in TMX and in JSON; with the three flips.
#include "tarvelune/maps/tiled.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/map_files.hpp"

namespace {

using namespace support;
using engine::Cell;

// The four top bits of a 32-bit tile word; what is left below them is the tile id. H, V and D are
// the horizontal, vertical and diagonal flips, in the order of the three flags of a Cell.
constexpr std::uint32_t H = 0x80000000u, V = 0x40000000u, D = 0x20000000u, HEX_TURN = 0x10000000u;

// Six cells: plain, each flip alone, all three with a hexagonal map's turn (which means nothing
// here), empty.
const std::vector<std::uint32_t> WORDS = {1, 2 | H, 3 | V, 4 | D, 1 | H | V | D | HEX_TURN, 0};
// What WORDS must read as, index for index. The fifth word is 0xF0000001: all four bits have to be
// taken off to reach tile 1, for with the hexagonal turn left in, the id would be 268435457. The
// word 0 is the empty cell.
const std::vector<Cell> CELLS = {{1}, {2, true, false, false}, {3, false, true, false},
                                 {4, false, false, true}, {1, true, true, true}, {}};

enum class Format { tmx, tmj };

// One way to write a layer's words, with the text that announces it. The same entry serves TMX and
// JSON; the helpers below put the parts where each format wants them.
struct Encoding {
    // Becomes the end of a test's name, so it has to be unique in the table and made of letters,
    // digits and underscores.
    const char* name;
    const char* encoding;     // as the file says it
    const char* compression;  // as the file says it
    // Turns the words into the text of the data, without the tags or quotes around it.
    std::function<std::string(const std::vector<std::uint32_t>&)> payload;
};

// The lambdas work from the inside out: words to bytes, bytes compressed, and base64 last, as the
// compressed bytes cannot stand in XML or JSON text.
const Encoding ENCODINGS[] = {
    {"csv", "csv", "", csv},
    {"base64", "base64", "", [](const auto& w) { return base64(words_bytes(w)); }},
    {"zlib", "base64", "zlib", [](const auto& w) { return base64(zlib_bytes(words_bytes(w))); }},
    {"gzip", "base64", "gzip", [](const auto& w) { return base64(gzip_bytes(words_bytes(w))); }},
    {"zstd", "base64", "zstd", [](const auto& w) { return base64(zstd_bytes(words_bytes(w))); }},
};

// Four tiles from gid 1, so ids 1 to 4 in WORDS all name a tile that exists.
const char* const TILESET_TMX = R"(<tileset firstgid="1" name="t" tilewidth="16" tileheight="8" tilecount="4" columns="2"><image source="tiles.png" width="32" height="16"/></tileset>)";
const char* const TILESET_TMJ = R"({"firstgid":1, "name":"t", "tilewidth":16, "tileheight":8, "tilecount":4, "columns":2, "image":"tiles.png", "imagewidth":32, "imageheight":16})";

std::string tmx_data(const Encoding& e, const std::string& inside) {
    std::string attributes = std::string(" encoding=\"") + e.encoding + "\"";
    // Plain data leaves the attribute out altogether, while the JSON form writes an empty
    // compression.
    if (*e.compression != '\0') attributes += std::string(" compression=\"") + e.compression + "\"";
    return "<data" + attributes + ">" + inside + "</data>";
}

// The map says 3 x 2 even when it is infinite, so the tests can tell bounds taken from the chunks
// from bounds taken from here.
std::string tmx_map(bool infinite, const std::string& layer) {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" orientation="isometric" renderorder="right-down" width="3" height="2" tilewidth="16" tileheight="8" infinite=")") +
           (infinite ? "1" : "0") + "\">\n " + TILESET_TMX + "\n " + layer + "\n</map>\n";
}

std::string tmj_map(bool infinite, const std::string& layer) {
    return std::string(R"({"type":"map", "orientation":"isometric", "width":3, "height":2, "tilewidth":16, "tileheight":8, "infinite":)") +
           (infinite ? "true" : "false") + ", \"tilesets\":[" + TILESET_TMJ + "], \"layers\":[" + layer + "]}";
}

// The value of a JSON "data" key: for csv an array of numbers, otherwise the base64 text in
// quotes.
std::string tmj_payload(const Encoding& e, const std::vector<std::uint32_t>& words) {
    // Built by appending: GCC 12 warns, wrongly, of an overlap in "[" + string.
    const bool array = std::string(e.encoding) == "csv";
    return std::string(array ? "[" : "\"").append(array ? csv(words) : e.payload(words)).append(array ? "]" : "\"");
}

std::string tmj_encoding(const Encoding& e) {
    return std::string("\"encoding\":\"") + e.encoding + "\", \"compression\":\"" + e.compression + "\"";
}

// The parameter pairs a file format with an encoding, and each test body runs once for every pair.
class LayerData : public testing::TestWithParam<std::tuple<Format, Encoding>> {
protected:
    void SetUp() override { dir.write_atlas("tiles.png", 2, 2, 16, 8); }

    // Writes a map of one layer and loads it. With infinite set, chunks is used and
    // finite_layer_data is ignored; otherwise the reverse. In TMX the finite data comes with its
    // data element, whereas chunks come bare and are wrapped here; in JSON both come as a complete
    // key and value.
    engine::TileMap load(bool infinite, const std::string& finite_layer_data, const std::string& chunks) {
        const auto [format, e] = GetParam();
        if (format == Format::tmx) {
            const std::string layer = "<layer id=\"1\" name=\"l\" width=\"3\" height=\"2\">" +
                                      (infinite ? tmx_data(e, chunks) : finite_layer_data) + "</layer>";
            return maps::load_tiled(dir.write("m.tmx", tmx_map(infinite, layer)));
        }
        // In JSON the encoding is said once on the layer, and it holds for the data of each chunk.
        const std::string layer = R"({"type":"tilelayer", "id":1, "name":"l", "width":3, "height":2, )" + tmj_encoding(e) +
                                  ", " + (infinite ? chunks : finite_layer_data) + "}";
        return maps::load_tiled(dir.write("m.tmj", tmj_map(infinite, layer)));
    }

    MapDir dir;
};

TEST_P(LayerData, FiniteLayerHoldsItsCellsWithTheirFlips) {
    const auto [format, e] = GetParam();
    // The TMX payload stands between line breaks, which the reader has to skip before decoding.
    const std::string data = format == Format::tmx ? tmx_data(e, std::string("\n").append(e.payload(WORDS)).append("\n"))
                                                   : std::string("\"data\":").append(tmj_payload(e, WORDS));
    const engine::TileMap map = load(false, data, "");
    const engine::TileLayer& layer = *map.layers.at(0).tiles();
    ASSERT_EQ(layer.bounds(), (engine::CellRect{0, 0, 3, 2}));
    EXPECT_FALSE(layer.grows());
    // The cells run row by row from the top left, like the words: index 3 is cell (0, 1) of this
    // layer of width 3.
    EXPECT_EQ(std::vector<Cell>(layer.cells().begin(), layer.cells().end()), CELLS);
}

TEST_P(LayerData, InfiniteLayerSpansItsChunksAtNegativeCells) {
    const auto [format, e] = GetParam();
    // Two chunks: 2 × 2 at (-4, -2) and 3 × 2 at (2, 3); the layer spans (-4, -2) to (4, 4).
    const std::vector<std::uint32_t> first = {1, 2 | H, 0, 3};
    // Each chunk carries a payload encoded on its own, so a compressed layer holds one complete
    // stream per chunk.
    std::string chunks;
    if (format == Format::tmx) {
        chunks = "<chunk x=\"-4\" y=\"-2\" width=\"2\" height=\"2\">" + e.payload(first) +
                 "</chunk><chunk x=\"2\" y=\"3\" width=\"3\" height=\"2\">" + e.payload(WORDS) + "</chunk>";
    } else {
        chunks = R"("chunks":[{"x":-4, "y":-2, "width":2, "height":2, "data":)" + tmj_payload(e, first) +
                 R"(}, {"x":2, "y":3, "width":3, "height":2, "data":)" + tmj_payload(e, WORDS) + "}]";
    }
    const engine::TileMap map = load(true, "", chunks);
    const engine::TileLayer& layer = *map.layers.at(0).tiles();
    EXPECT_TRUE(layer.grows());
    // Columns -4 to 2 + 3 - 1 = 4 make 9, and rows -2 to 3 + 2 - 1 = 4 make 7.
    EXPECT_EQ(layer.bounds(), (engine::CellRect{-4, -2, 9, 7}));
    // The map's bounds follow the chunks, not its stated 3 x 2.
    EXPECT_EQ(map.cell_bounds(), layer.bounds());
    EXPECT_EQ(layer.cell(-4, -2), Cell{1});
    EXPECT_EQ(layer.cell(-3, -2), (Cell{2, true, false, false}));
    // The last of the first chunk's four words: column -4 + 1, row -2 + 1.
    EXPECT_EQ(layer.cell(-3, -1), Cell{3});
    EXPECT_EQ(layer.cell(0, 0), Cell{}) << "between the chunks";
    // Walks the second chunk row by row from its corner (2, 3); i = 4 gives (2 + 1, 3 + 1) = (3,
    // 4), the cell with all three flips.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(layer.cell(2 + i % 3, 3 + i / 3), CELLS[std::size_t(i)]) << "cell " << i;
}

// Two formats by five encodings make ten runs of each test. The lambda names them, as in tmx_zlib
// or tmj_csv, so a failure says which pair it was.
INSTANTIATE_TEST_SUITE_P(EveryEncoding, LayerData,
                         testing::Combine(testing::Values(Format::tmx, Format::tmj), testing::ValuesIn(ENCODINGS)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == Format::tmx ? "tmx_" : "tmj_") +
                                    std::get<1>(info.param).name;
                         });

// The encoders above are the tests' own; these payloads come from Python's zlib, gzip and base64
// modules and the zstd program, for the words 1, 2, 3, 4, 1 flipped horizontally, 0.
TEST(LayerDataFromOtherWriters, ReadsTheSameSixCells) {
    // A payload and the compression it is announced with; the first has an empty string, for plain
    // base64.
    struct Case {
        const char* compression;
        const char* payload;
    };
    const Case cases[] = {
        {"", "AQAAAAIAAAADAAAABAAAAAEAAIAAAAAA"},
        {"zlib", "eJxjZGBgYAJiZiBmAWJGBoYGIMUAAANAAIw="},
        {"gzip", "H4sIAEMQN2sC/2NkYGBgAmJmIGYBYkYGhgYgxQAACuaovxgAAAA="},
        {"zstd", "KLUv/QRYwQAAAQAAAAIAAAADAAAABAAAAAEAAIAAAAAAMHWwBA=="},
    };
    MapDir dir;
    dir.write_atlas("tiles.png", 2, 2, 16, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.compression);
        // The first case writes compression="" rather than no attribute, so an empty value has to
        // mean uncompressed. The breaks and indents around the payload must be skipped too.
        const std::string layer = std::string("<layer id=\"1\" name=\"l\" width=\"3\" height=\"2\"><data encoding=\"base64\" compression=\"") +
                                  c.compression + "\">\n   " + c.payload + "\n  </data></layer>";
        const engine::TileMap map = maps::load_tiled(dir.write("m.tmx", tmx_map(false, layer)));
        const engine::TileLayer& cells = *map.layers.at(0).tiles();
        EXPECT_EQ(cells.cell(0, 0), Cell{1});
        EXPECT_EQ(cells.cell(2, 0), Cell{3});
        // In rows of three, (1, 1) is word 1 * 3 + 1 = 4 counted from 0, the flipped tile 1.
        EXPECT_EQ(cells.cell(1, 1), (Cell{1, true, false, false}));
        EXPECT_EQ(cells.cell(2, 1), Cell{});
    }
}

// Tiled writes an infinite map's empty layer with no chunks at all.
TEST(LayerDataOfAnInfiniteMap, MayHaveNoChunks) {
    MapDir dir;
    dir.write_atlas("tiles.png", 2, 2, 16, 8);
    // The layer still says 3 x 2, but in an infinite map that must neither give it bounds nor make
    // its empty data count as too short.
    const engine::TileMap tmx = maps::load_tiled(dir.write("e.tmx", tmx_map(true, R"(<layer id="1" name="l" width="3" height="2"><data encoding="csv"/></layer>)")));
    // JSON says the same with a size of 0 x 0 and an empty list of chunks, with no "data" key.
    const engine::TileMap tmj = maps::load_tiled(dir.write("e.tmj", tmj_map(true, R"({"type":"tilelayer", "id":1, "name":"l", "width":0, "height":0, "chunks":[]})")));
    for (const engine::TileMap* map : {&tmx, &tmj}) {
        const engine::TileLayer& layer = *map->layers.at(0).tiles();
        EXPECT_TRUE(layer.bounds().empty());
        // A layer without cells still has to be one that can grow.
        EXPECT_TRUE(layer.grows());
        EXPECT_TRUE(map->cell_bounds().empty());
    }
}

TEST(LayerDataAsXmlTiles, EachTileElementIsACell) {
    MapDir dir;
    dir.write_atlas("tiles.png", 2, 2, 16, 8);
    std::string tiles;
    // An empty cell is a tile element with no gid at all. The others give the whole word in
    // decimal, flips included: 2 | H is 2147483650.
    for (const std::uint32_t w : WORDS) tiles += w == 0 ? "<tile/>" : "<tile gid=\"" + std::to_string(w) + "\"/>";
    // The data element has no encoding attribute here, which is what marks its content as tile
    // elements.
    const engine::TileMap finite = maps::load_tiled(
        dir.write("m.tmx", tmx_map(false, "<layer id=\"1\" name=\"l\" width=\"3\" height=\"2\"><data>" + tiles + "</data></layer>")));
    const engine::TileLayer& cells = *finite.layers.at(0).tiles();
    EXPECT_EQ(std::vector<Cell>(cells.cells().begin(), cells.cells().end()), CELLS);

    // This layer has no width or height: its extent comes from the chunk. The chunk starts at (-3,
    // 7), so (-2, 7) is its second tile, number 2 flipped horizontally.
    const engine::TileMap infinite = maps::load_tiled(dir.write(
        "i.tmx", tmx_map(true, "<layer id=\"1\" name=\"l\"><data><chunk x=\"-3\" y=\"7\" width=\"3\" height=\"2\">" + tiles +
                                   "</chunk></data></layer>")));
    EXPECT_EQ(infinite.layers.at(0).tiles()->cell(-2, 7), (Cell{2, true, false, false}));
}

}  // namespace
