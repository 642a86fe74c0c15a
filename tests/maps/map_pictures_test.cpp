// The engine's picture of a map against the map editor's own, drawn by tmxrasterizer from the
// same file: the same pixels, byte for byte (within 2 where partial alpha or opacity blends), for
// every feature the editor draws, at scale 1 and 2, turned, and with animations run on.
#include "tarvelune/engine/map_drawing.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tarvelune/graphics/png_file.hpp"
#include "tarvelune/maps/tiled.hpp"
#include "tests/maps/tiled_pictures.hpp"

namespace {

using namespace maps_test;
using support::MapDir;

constexpr std::uint32_t H = 0x80000000u;  // the cell's flip bits, as Tiled writes them
constexpr std::uint32_t V = 0x40000000u;
constexpr std::uint32_t D = 0x20000000u;

// Some cells of a `width` × `height` layer, from the tiles first..first + count - 1, a few empty.
std::vector<std::uint32_t> scattered(int width, int height, std::uint32_t first, int count, int seed = 0) {
    std::vector<std::uint32_t> gids;
    for (int i = 0; i < width * height; ++i) {
        const int k = (i * 7 + seed * 13 + i / width * 3) % (count + 1);
        gids.push_back(k == count ? 0 : first + std::uint32_t(k));
    }
    return gids;
}

// A case: the map it writes (its file name, in the folder), and whether partial alpha or
// opacity blends in its picture.
struct PictureCase {
    std::string name;
    std::function<std::string(const MapDir&)> write;
    bool blends = false;
    std::string engine_file{};  ///< the file the engine reads, when not the editor's
};

std::ostream& operator<<(std::ostream& out, const PictureCase& c) { return out << c.name; }

// A 7 × 4 map's ground: atlas tiles with a margin and spacing, written in `encoding`.
std::string ground_map(const MapDir& dir, const std::string& encoding) {
    write_pattern_atlas(dir, "ground.png", 4, 2, 64, 32, 2, 3);
    const std::string body = atlas_tileset(1, "ground", "ground.png", 64, 32, 8, 4, 2, 3) +
                             tile_layer(1, "ground", 7, 4, scattered(7, 4, 1, 8), "", encoding);
    dir.write("map.tmx", tmx_map(7, 4, body));
    return "map.tmx";
}

// Every combination of the three flips, on tiles that are not square, with a tile offset.
std::string flips_map(const MapDir& dir) {
    write_pattern_atlas(dir, "odd.png", 3, 1, 48, 40);
    std::vector<std::uint32_t> gids;
    for (int i = 0; i < 6 * 5; ++i) gids.push_back(i % 9 == 8 ? 0 : (1 + std::uint32_t(i % 3)) | (std::uint32_t(i % 8) << 29));
    const std::string body = atlas_tileset(1, "odd", "odd.png", 48, 40, 3, 3, 0, 0, "<tileoffset x=\"5\" y=\"-7\"/>") +
                             tile_layer(1, "flipped", 6, 5, gids);
    dir.write("map.tmx", tmx_map(6, 5, body));
    return "map.tmx";
}

// Tall tiles (a post twice a tile's height) over flat ones, in a tileset file of their own.
std::string tall_tiles_map(const MapDir& dir) {
    write_pattern_atlas(dir, "ground.png", 4, 1, 64, 32);
    write_pattern_atlas(dir, "trees.png", 2, 2, 64, 96, 0, 0, false, 3);
    dir.write("trees.tsx", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" +
                               atlas_tileset(0, "trees", "trees.png", 64, 96, 4, 2, 0, 0, "<tileoffset x=\"-3\" y=\"4\"/>")
                                   .replace(0, std::string("<tileset firstgid=\"0\"").size(), "<tileset version=\"1.8\""));
    std::vector<std::uint32_t> trees = scattered(5, 6, 5, 4, 2);
    for (std::size_t i = 0; i < trees.size(); i += 2) trees[i] = 0;
    const std::string body = atlas_tileset(1, "ground", "ground.png", 64, 32, 4, 4) +
                             "<tileset firstgid=\"5\" source=\"trees.tsx\"/>\n" +
                             tile_layer(1, "ground", 5, 6, scattered(5, 6, 1, 4)) + tile_layer(2, "trees", 5, 6, trees);
    dir.write("map.tmx", tmx_map(5, 6, body));
    return "map.tmx";
}

// A collection of images of several sizes.
std::string collection_map(const MapDir& dir) {
    std::string tiles;
    const int sizes[][2] = {{64, 32}, {32, 48}, {80, 100}, {64, 64}};
    for (int i = 0; i < 4; ++i) {
        const std::string file = std::string("c").append(std::to_string(i)).append(".png");
        write_pattern_atlas(dir, file, 1, 1, sizes[i][0], sizes[i][1], 0, 0, false, i);
        tiles += "<tile id=\"" + std::to_string(i * 2) + "\"><image width=\"" + std::to_string(sizes[i][0]) +
                 "\" height=\"" + std::to_string(sizes[i][1]) + "\" source=\"" + file + "\"/></tile>\n";
    }
    std::vector<std::uint32_t> gids = scattered(4, 4, 0, 4, 1);
    for (std::uint32_t& g : gids) g = g == 0 ? 0 : 1 + (g - 1) * 2;
    const std::string body = "<tileset firstgid=\"1\" name=\"pictures\" tilewidth=\"80\" tileheight=\"100\" tilecount=\"4\" "
                             "columns=\"0\"><grid orientation=\"orthogonal\" width=\"1\" height=\"1\"/>\n" +
                             tiles + "</tileset>\n" + tile_layer(1, "things", 4, 4, gids);
    dir.write("map.tmx", tmx_map(4, 4, body));
    return "map.tmx";
}

// Layers moved by offsets (one by half pixels), one hidden, one emptied by a hidden group.
std::string offsets_map(const MapDir& dir) {
    write_pattern_atlas(dir, "ground.png", 4, 1, 64, 32);
    const std::string set = atlas_tileset(1, "ground", "ground.png", 64, 32, 4, 4);
    const std::string body = set + tile_layer(1, "a", 4, 3, scattered(4, 3, 1, 4), "offsetx=\"10\" offsety=\"20\"") +
                             tile_layer(2, "b", 4, 3, scattered(4, 3, 1, 4, 1), "offsetx=\"-7\" offsety=\"3.5\"") +
                             tile_layer(3, "hidden", 4, 3, scattered(4, 3, 1, 4, 2), "visible=\"0\"") +
                             "<group id=\"4\" name=\"off\" visible=\"0\">" +
                             tile_layer(5, "in hidden group", 4, 3, scattered(4, 3, 1, 4, 3)) + "</group>\n" +
                             tile_layer(6, "c", 4, 3, scattered(4, 3, 1, 4, 4), "offsetx=\"2.5\" offsety=\"-1.5\"");
    dir.write("map.tmx", tmx_map(4, 3, body));
    return "map.tmx";
}

// A layer's opacity and tint over another, and groups that add their own.
std::string opacity_tint_map(const MapDir& dir, const std::string& top, const std::string& group) {
    write_pattern_atlas(dir, "ground.png", 4, 1, 64, 32);
    const std::string set = atlas_tileset(1, "ground", "ground.png", 64, 32, 4, 4);
    const std::string body = set + tile_layer(1, "under", 5, 4, scattered(5, 4, 1, 4)) + "<group id=\"2\" name=\"g\" " +
                             group + ">" + tile_layer(3, "over", 5, 4, scattered(5, 4, 1, 4, 1), top) + "</group>\n";
    dir.write("map.tmx", tmx_map(5, 4, body));
    return "map.tmx";
}

// Tiles whose edges are partly transparent, over others.
std::string soft_tiles_map(const MapDir& dir) {
    write_pattern_atlas(dir, "soft.png", 2, 2, 64, 64, 0, 0, true);
    const std::string set = atlas_tileset(1, "soft", "soft.png", 64, 64, 4, 2);
    const std::string body = set + tile_layer(1, "a", 5, 5, scattered(5, 5, 1, 4)) +
                             tile_layer(2, "b", 5, 5, scattered(5, 5, 1, 4, 2), "offsetx=\"16\" offsety=\"-8\"");
    dir.write("map.tmx", tmx_map(5, 5, body));
    return "map.tmx";
}

// Image layers: at the map's corner, moved, in a group, partly transparent, repeated.
std::string image_layers_map(const MapDir& dir, const std::string& repeat, bool soft) {
    write_pattern_atlas(dir, "ground.png", 4, 1, 64, 32);
    write_pattern_atlas(dir, "picture.png", 1, 1, 50, 70, 0, 0, soft, 5);
    const std::string image = "<image source=\"picture.png\" width=\"50\" height=\"70\"/>";
    const std::string body = atlas_tileset(1, "ground", "ground.png", 64, 32, 4, 4) +
                             tile_layer(1, "ground", 5, 4, scattered(5, 4, 1, 4)) +
                             "<imagelayer id=\"2\" name=\"corner\">" + image + "</imagelayer>\n" +
                             "<group id=\"3\" name=\"g\" offsetx=\"4\" offsety=\"6\"><imagelayer id=\"4\" name=\"moved\" "
                             "offsetx=\"90\" offsety=\"30\" " + repeat + ">" + image + "</imagelayer></group>\n";
    dir.write("map.tmx", tmx_map(5, 4, body));
    return "map.tmx";
}

// Tile objects: each alignment a tileset can give, flipped, resized, turned by quarters,
// hidden, and drawn top down or in their listed order.
std::string tile_objects_map(const MapDir& dir, const std::string& order) {
    write_pattern_atlas(dir, "ground.png", 4, 1, 64, 32);
    write_pattern_atlas(dir, "things.png", 2, 1, 40, 60, 0, 0, false, 7);
    std::string sets = atlas_tileset(1, "ground", "ground.png", 64, 32, 4, 4) +
                       atlas_tileset(5, "things", "things.png", 40, 60, 2, 2);
    const char* alignments[] = {"topleft", "top", "topright", "left", "center", "right", "bottomleft", "bottom", "bottomright"};
    for (int i = 0; i < 9; ++i)
        sets += atlas_tileset(std::uint32_t(7 + 2 * i), std::string("a") + alignments[i], "things.png", 40, 60, 2, 2, 0, 0,
                              "", std::string("objectalignment=\"") + alignments[i] + "\"");
    std::string objects;
    int id = 1;
    const auto object = [&](std::uint32_t gid, double x, double y, double w, double h, const std::string& more = "") {
        objects += "<object id=\"" + std::to_string(id++) + "\" gid=\"" + std::to_string(gid) + "\" x=\"" +
                   std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" + std::to_string(w) + "\" height=\"" +
                   std::to_string(h) + "\" " + more + "/>\n";
    };
    object(5, 64, 64, 40, 60);
    object(6, 70, 40, 40, 60);  // overlaps the first, nearer the top
    object(5 | H, 100, 96, 40, 60);
    object(6 | V | D, 140, 40, 40, 60);
    object(5, 40, 140, 80, 120);  // twice its size
    object(6, 150, 150, 40, 60, "rotation=\"90\"");
    object(5 | H, 180, 110, 40, 60, "rotation=\"180\"");
    object(6, 200, 60, 40, 60, "rotation=\"-90\"");
    object(5, 120, 120, 40, 60, "visible=\"0\"");
    for (int i = 0; i < 9; ++i) object(std::uint32_t(7 + 2 * i), 30 + 20.5 * i, 200 - 15 * i, 40, 60);
    const std::string body = sets + tile_layer(1, "ground", 7, 7, scattered(7, 7, 1, 4)) +
                             "<objectgroup id=\"2\" name=\"things\" draworder=\"" + order + "\">\n" + objects +
                             "</objectgroup>\n";
    dir.write("map.tmx", tmx_map(7, 7, body));
    return "map.tmx";
}

// An infinite map: its cells in chunks, some at negative coordinates. tmxrasterizer 1.8.2
// misplaces an infinite isometric map on its canvas (part of it, or all, falls off), so its
// picture is held against the editor's of a finite map of the same cells, moved to (0, 0).
std::string infinite_map(const MapDir& dir) {
    write_pattern_atlas(dir, "ground.png", 4, 1, 64, 32);
    const std::string set = atlas_tileset(1, "ground", "ground.png", 64, 32, 4, 4);
    const int chunks[][3] = {{-16, 0, 1}, {0, -16, 2}, {0, 0, 3}};
    std::string data;
    std::vector<std::uint32_t> finite(32 * 32, 0);
    for (const auto& [x, y, seed] : chunks) {
        const std::vector<std::uint32_t> cells = scattered(16, 16, 1, 4, seed);
        data += "<chunk x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"16\" height=\"16\">" +
                support::csv(cells) + "</chunk>";
        for (int i = 0; i < 256; ++i) finite[std::size_t(y + 16 + i / 16) * 32 + std::size_t(x + 16 + i % 16)] = cells[std::size_t(i)];
    }
    std::string map = tmx_map(32, 32, set + "<layer id=\"1\" name=\"ground\" width=\"32\" height=\"32\"><data "
                                            "encoding=\"csv\">" + data + "</data></layer>\n");
    map.replace(map.find("infinite=\"0\""), 12, "infinite=\"1\"");
    dir.write("infinite.tmx", map);
    dir.write("map.tmx", tmx_map(32, 32, set + tile_layer(1, "ground", 32, 32, finite)));
    return "map.tmx";
}

const std::vector<PictureCase>& picture_cases() {
    static const std::vector<PictureCase> cases = {
        {"CsvAtlasWithMarginAndSpacing", [](const MapDir& dir) { return ground_map(dir, "csv"); }},
        {"Base64", [](const MapDir& dir) { return ground_map(dir, "base64"); }},
        {"Zlib", [](const MapDir& dir) { return ground_map(dir, "zlib"); }},
        {"Gzip", [](const MapDir& dir) { return ground_map(dir, "gzip"); }},
        {"Zstd", [](const MapDir& dir) { return ground_map(dir, "zstd"); }},
        {"FlipsAndATileOffset", flips_map},
        {"TallTilesFromATilesetFile", tall_tiles_map},
        {"ACollectionOfImages", collection_map},
        {"LayerOffsetsAndVisibility", offsets_map},
        {"Opacity", [](const MapDir& dir) { return opacity_tint_map(dir, "opacity=\"0.6\"", ""); }, true},
        {"OpaqueTint", [](const MapDir& dir) { return opacity_tint_map(dir, "tintcolor=\"#ff80c040\"", ""); }},
        {"TranslucentTint", [](const MapDir& dir) { return opacity_tint_map(dir, "tintcolor=\"#a0ffa040\"", ""); }, true},
        {"GroupsWithOffsetOpacityAndTint",
         [](const MapDir& dir) {
             return opacity_tint_map(dir, "offsetx=\"5\" opacity=\"0.8\" tintcolor=\"#ffc0ffc0\"",
                                     "offsetx=\"-12\" offsety=\"9\" opacity=\"0.7\" tintcolor=\"#ff8080ff\"");
         },
         true},
        {"PartlyTransparentTiles", soft_tiles_map, true},
        {"ImageLayers", [](const MapDir& dir) { return image_layers_map(dir, "", false); }},
        {"PartlyTransparentImageLayers", [](const MapDir& dir) { return image_layers_map(dir, "opacity=\"0.5\"", true); }, true},
        {"RepeatedImageLayers", [](const MapDir& dir) { return image_layers_map(dir, "repeatx=\"1\" repeaty=\"1\"", false); }},
        {"TileObjectsTopDown", [](const MapDir& dir) { return tile_objects_map(dir, "topdown"); }},
        {"TileObjectsInTheirOrder", [](const MapDir& dir) { return tile_objects_map(dir, "index"); }},
        {"AnInfiniteMap", infinite_map, false, "infinite.tmx"},
    };
    return cases;
}

// With TARVELUNE_KEEP_PICTURES set to a folder, a case that fails leaves both pictures there.
void keep_pictures(const MapDir& dir, const gfx::Surface& drawn, const std::string& name) {
    const char* folder = std::getenv("TARVELUNE_KEEP_PICTURES");
    if (folder == nullptr || *folder == '\0' || drawn.width() == 0) return;
    gfx::write_png(drawn, std::filesystem::path(folder) / (name + "-engine.png"));
    std::filesystem::copy_file(dir.path() / "tiled.png", std::filesystem::path(folder) / (name + "-tiled.png"),
                               std::filesystem::copy_options::overwrite_existing);
}

class MapPicture : public testing::TestWithParam<std::tuple<PictureCase, double>> {};

TEST_P(MapPicture, IsTheMapEditorsPicture) {
    if (const auto why = without_tmxrasterizer()) GTEST_SKIP() << *why;
    const auto& [c, scale] = GetParam();
    MapDir dir;
    const std::string file = c.write(dir);
    const engine::TileMap map = maps::load_tiled(dir.path() / (c.engine_file.empty() ? file : c.engine_file));
    const gfx::Surface drawn = engine::render_map_picture(map, {.scale = scale});
    const auto same = same_picture(picture_of(drawn), tiled_picture(dir, file, scale), c.blends ? 2 : 0);
    if (!same) keep_pictures(dir, drawn, c.name);
    EXPECT_TRUE(same);
}

INSTANTIATE_TEST_SUITE_P(Features, MapPicture, testing::Combine(testing::ValuesIn(picture_cases()), testing::Values(1.0, 2.0)),
                         [](const auto& info) {
                             return std::get<0>(info.param).name + (std::get<1>(info.param) == 1.0 ? "AtScale1" : "AtScale2");
                         });

// Turned by any number of quarters, the engine's picture of a map's tile layers is the editor's
// picture of the same map with its cells turned as the projection turns them: one quarter puts
// cell (x, y) of a W × H map at (y, W - 1 - x) of a map H wide and W high. The map is not square,
// and its tiles are tall, flipped, offset and partly transparent, so a misplaced cell, a wrong
// order among the cells of one depth or a tile turned with its cell all show.
class TurnedMap : public testing::TestWithParam<std::tuple<int, double>> {};

TEST_P(TurnedMap, IsTheEditorsPictureOfItsCellsTurned) {
    if (const auto why = without_tmxrasterizer()) GTEST_SKIP() << *why;
    const auto [quarters, scale] = GetParam();
    MapDir dir;
    write_pattern_atlas(dir, "ground.png", 4, 1, 64, 32);
    write_pattern_atlas(dir, "tall.png", 2, 1, 96, 80, 0, 0, true, 4);
    const std::string sets = atlas_tileset(1, "ground", "ground.png", 64, 32, 4, 4) +
                             atlas_tileset(5, "tall", "tall.png", 96, 80, 2, 2, 0, 0, "<tileoffset x=\"4\" y=\"-6\"/>");
    constexpr int W = 6, HEIGHT = 4;
    std::vector<std::uint32_t> tall = scattered(W, HEIGHT, 5, 2, 3);
    for (std::size_t i = 0; i < tall.size(); ++i)
        if (tall[i] != 0) tall[i] |= std::uint32_t(i % 8) << 29;
    const auto map_of = [&](int quarters_turned) {
        const bool across = ((quarters_turned % 4) + 4) % 2 == 1;
        const int w = across ? HEIGHT : W, h = across ? W : HEIGHT;
        return tmx_map(w, h, sets + tile_layer(1, "ground", w, h, turned_cells(scattered(W, HEIGHT, 1, 4), W, HEIGHT, quarters_turned)) +
                                 tile_layer(2, "tall", w, h, turned_cells(tall, W, HEIGHT, quarters_turned), "opacity=\"0.9\""));
    };
    dir.write("map.tmx", map_of(0));
    dir.write("turned.tmx", map_of(quarters));
    const engine::TileMap map = maps::load_tiled(dir.path() / "map.tmx");
    const gfx::Surface drawn = engine::render_map_picture(map, {.scale = scale, .rotation = quarters});
    const auto same = same_picture(picture_of(drawn), tiled_picture(dir, "turned.tmx", scale), 2);
    if (!same) keep_pictures(dir, drawn, "Turned" + std::to_string(quarters));
    EXPECT_TRUE(same);
}

INSTANTIATE_TEST_SUITE_P(Quarters, TurnedMap, testing::Combine(testing::Values(0, 1, 2, 3, -1, 5), testing::Values(1.0, 2.0)),
                         [](const auto& info) {
                             const int q = std::get<0>(info.param);
                             return (q < 0 ? "Minus" + std::to_string(-q) : std::to_string(q)) + "QuartersAtScale" +
                                    std::to_string(int(std::get<1>(info.param)));
                         });

// Turned, a tile object stands on the same ground as unturned: its picture stands on the
// diamond as wide as the picture whose bottom corner is the picture's bottom centre (for a
// picture a cell wide, the cell whose bottom corner the object is placed at), that diamond turns
// with the cells, and the picture, upright, stands on the turned diamond. The engine's turned
// picture of a map with an object layer is the editor's picture of the map with its cells turned
// and each object moved onto its turned ground: pictures a cell wide, narrower, twice as wide,
// flipped, turned a quarter about their position, aligned on their centre, overlapping, at
// places off the grid, drawn top down (in the turned map's order) or as listed.
struct Standing {
    std::uint32_t gid;
    double x, y, w, h;      // as placed, in the map's pixels
    double foot_x, foot_y;  // from the position to the picture's bottom centre, on the map's plane
    double wide;            // the picture's width on the screen
    std::string more{};
};

class TurnedObjects : public testing::TestWithParam<std::tuple<int, double, std::string>> {};

TEST_P(TurnedObjects, StandOnTheirGroundTurned) {
    if (const auto why = without_tmxrasterizer()) GTEST_SKIP() << *why;
    const auto& [quarters, scale, order] = GetParam();
    MapDir dir;
    write_pattern_atlas(dir, "ground.png", 4, 1, 64, 32);
    write_pattern_atlas(dir, "things.png", 2, 1, 64, 64, 0, 0, false, 5);
    write_pattern_atlas(dir, "narrow.png", 1, 1, 40, 48, 0, 0, false, 6);
    const std::string sets = atlas_tileset(1, "ground", "ground.png", 64, 32, 4, 4) +
                             atlas_tileset(5, "things", "things.png", 64, 64, 2, 2) +
                             atlas_tileset(7, "centred", "things.png", 64, 64, 2, 2, 0, 0, "", "objectalignment=\"center\"") +
                             atlas_tileset(9, "narrow", "narrow.png", 40, 48, 1, 1);
    constexpr int W = 10, HEIGHT = 8, CELL = 32;  // a cell is 32 of the plane's pixels on each axis
    // A quarter turn on the screen puts (0, h/2) below a centred picture's middle, which is
    // (h/2, h/2) on the plane; a picture turned a quarter about its position has its bottom centre
    // (h/2, w/2) from it on the screen, (w/2 + h/4, w/2 - h/4) on the plane, and is h wide.
    const std::vector<Standing> things = {
        {5, 160, 128, 64, 64, 0, 0, 64},
        {9, 176, 128, 40, 48, 0, 0, 40},
        {5 | H, 224, 128, 64, 64, 0, 0, 64},
        {6, 192, 160, 128, 128, 0, 0, 128},
        {9, 128, 160, 40, 48, 32, 8, 48, "rotation=\"90\""},
        {7, 150, 90, 64, 64, 32, 32, 64},
        {6 | V, 168, 136, 64, 64, 0, 0, 64},
    };
    const auto map_of = [&](int quarters_turned) {
        const int q = ((quarters_turned % 4) + 4) % 4;
        std::string objects;
        int id = 1;
        for (const Standing& s : things) {
            // The ground under the picture: the cells [fx - side, fx) x [fy - side, fy). A quarter
            // puts cell (x, y) of a map w wide at (y, w - 1 - x), so that square at
            // [fy - side, fy) x [w - fx, w - fx + side), and the map is then the other way.
            const double side = s.wide / 64;
            double fx = (s.x + s.foot_x) / CELL, fy = (s.y + s.foot_y) / CELL;
            for (int i = 0, w = W; i < q; ++i, w = w == W ? HEIGHT : W) {
                const double nx = fy, ny = w - fx + side;
                fx = nx;
                fy = ny;
            }
            const double x = fx * CELL - s.foot_x, y = fy * CELL - s.foot_y;
            objects += "<object id=\"" + std::to_string(id++) + "\" gid=\"" + std::to_string(s.gid) + "\" x=\"" +
                       std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" + std::to_string(s.w) +
                       "\" height=\"" + std::to_string(s.h) + "\" " + s.more + "/>\n";
        }
        const int w = q % 2 == 1 ? HEIGHT : W, h = q % 2 == 1 ? W : HEIGHT;
        return tmx_map(w, h, sets + tile_layer(1, "ground", w, h, turned_cells(scattered(W, HEIGHT, 1, 4), W, HEIGHT, q)) +
                                 "<objectgroup id=\"2\" name=\"things\" draworder=\"" + order + "\">\n" + objects +
                                 "</objectgroup>\n");
    };
    dir.write("map.tmx", map_of(0));
    dir.write("turned.tmx", map_of(quarters));
    const engine::TileMap map = maps::load_tiled(dir.path() / "map.tmx");
    const gfx::Surface drawn = engine::render_map_picture(map, {.scale = scale, .rotation = quarters});
    const auto same = same_picture(picture_of(drawn), tiled_picture(dir, "turned.tmx", scale));
    if (!same) keep_pictures(dir, drawn, "TurnedObjects" + std::to_string(quarters) + order);
    EXPECT_TRUE(same);
}

INSTANTIATE_TEST_SUITE_P(Quarters, TurnedObjects,
                         testing::Combine(testing::Values(0, 1, 2, 3, -1, 5), testing::Values(1.0, 2.0),
                                          testing::Values("topdown", "index")),
                         [](const auto& info) {
                             const int q = std::get<0>(info.param);
                             return (q < 0 ? "Minus" + std::to_string(-q) : std::to_string(q)) + "QuartersAtScale" +
                                    std::to_string(int(std::get<1>(info.param))) +
                                    (std::get<2>(info.param) == "topdown" ? "TopDown" : "InTheirOrder");
                         });

// With animations run on, each animated cell and tile object shows the frame the editor shows
// after as long: at the start, on a frame's last millisecond and the next, after several
// rounds, and on a frame of no duration, which is never left.
class AnimatedMap : public testing::TestWithParam<std::int64_t> {};

TEST_P(AnimatedMap, ShowsTheEditorsFramesAfterAsLong) {
    if (const auto why = without_tmxrasterizer()) GTEST_SKIP() << *why;
    const std::int64_t ms = GetParam();
    MapDir dir;
    write_pattern_atlas(dir, "ground.png", 4, 2, 64, 32);
    const std::string animations =
        "<tile id=\"0\"><animation><frame tileid=\"1\" duration=\"100\"/><frame tileid=\"2\" duration=\"50\"/>"
        "<frame tileid=\"3\" duration=\"0\"/></animation></tile>\n"
        "<tile id=\"4\"><animation><frame tileid=\"5\" duration=\"100\"/><frame tileid=\"6\" duration=\"250\"/>"
        "<frame tileid=\"7\" duration=\"30\"/></animation></tile>\n";
    const std::string body = atlas_tileset(1, "ground", "ground.png", 64, 32, 8, 4, 0, 0, animations) +
                             tile_layer(1, "ground", 5, 3, scattered(5, 3, 1, 8)) +
                             "<objectgroup id=\"2\" name=\"things\"><object id=\"1\" gid=\"5\" x=\"40\" y=\"40\" "
                             "width=\"64\" height=\"32\"/></objectgroup>\n";
    dir.write("map.tmx", tmx_map(5, 3, body));
    const engine::TileMap map = maps::load_tiled(dir.path() / "map.tmx");
    EXPECT_TRUE(same_picture(picture_of(engine::render_map_picture(map, {.time_ms = ms})),
                             tiled_picture(dir, "map.tmx", 1.0, ms)));
}

INSTANTIATE_TEST_SUITE_P(Times, AnimatedMap, testing::Values(0, 1, 100, 101, 150, 151, 350, 351, 380, 381, 1234, 100000));

}  // namespace
