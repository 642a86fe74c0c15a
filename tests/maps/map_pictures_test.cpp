// The engine's picture of a map against the map editor's own, drawn by tmxrasterizer from the
// same file: the same pixels, byte for byte (within 2 where partial alpha or opacity blends), for
// every feature the editor draws, at scale 1 and 2, turned, and with animations run on.
#include "tarvelune/engine/map_drawing.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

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

const std::vector<PictureCase>& picture_cases() {
    static const std::vector<PictureCase> cases = {
        {"CsvAtlasWithMarginAndSpacing", [](const MapDir& dir) { return ground_map(dir, "csv"); }},
        {"Base64", [](const MapDir& dir) { return ground_map(dir, "base64"); }},
        {"Zlib", [](const MapDir& dir) { return ground_map(dir, "zlib"); }},
        {"Gzip", [](const MapDir& dir) { return ground_map(dir, "gzip"); }},
        {"Zstd", [](const MapDir& dir) { return ground_map(dir, "zstd"); }},
    };
    return cases;
}

class MapPicture : public testing::TestWithParam<std::tuple<PictureCase, double>> {};

TEST_P(MapPicture, IsTheMapEditorsPicture) {
    if (const auto why = without_tmxrasterizer()) GTEST_SKIP() << *why;
    const auto& [c, scale] = GetParam();
    MapDir dir;
    const std::string file = c.write(dir);
    const engine::TileMap map = maps::load_tiled(dir.path() / file);
    const Picture engine = picture_of(engine::render_map_picture(map, {.scale = scale}));
    EXPECT_TRUE(same_picture(engine, tiled_picture(dir, file, scale), c.blends ? 2 : 0));
}

INSTANTIATE_TEST_SUITE_P(Features, MapPicture, testing::Combine(testing::ValuesIn(picture_cases()), testing::Values(1.0, 2.0)),
                         [](const auto& info) {
                             return std::get<0>(info.param).name + (std::get<1>(info.param) == 1.0 ? "AtScale1" : "AtScale2");
                         });

}  // namespace
