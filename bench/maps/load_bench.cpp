// Loading a 256 × 256 map of three tile layers made in Tiled, in each way its layer data can be
// written: TMX with CSV, base64, zlib, gzip or zstd; JSON with an array of ids or zstd. Each load
// reads the file, its tileset file and the tileset's image, and checks every cell's tile.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tarvelune/maps/tiled.hpp"
#include "tests/support/map_files.hpp"

namespace {

// Builds one map in several encodings and times loading each from disk. The layer words come from
// a fixed formula, so every variant holds the same cells and only the way they are written
// differs. MapFolder writes the atlas, the tileset file and the map once, then load reads the map
// again in every pass.
constexpr int SIDE = 256;
constexpr int LAYERS = 3;

// In a JSON map, csv stands for the plain array of ids, whose numbers are separated by commas in
// the same way.
enum class Data { csv, base64, zlib, gzip, zstd };

// Layer k's words: tiles 1 to 16 in a pattern, some flipped, a third of the top layers empty.
std::vector<std::uint32_t> layer_words(int k) {
    // Row by row: cell (x, y) is at y * SIDE + x.
    std::vector<std::uint32_t> words(std::size_t(SIDE) * SIDE);
    for (int y = 0; y < SIDE; ++y)
        for (int x = 0; x < SIDE; ++x) {
            // The 1 added keeps ids in 1 to 16, the tileset's range from firstgid 1, as 0 means an
            // empty cell. For x 1, y 1, k 1: 7 + 13 + 5 = 25, 25 % 16 = 9, so tile 10.
            std::uint32_t w = std::uint32_t((x * 7 + y * 13 + k * 5) % 16 + 1);
            // The top bit of a Tiled cell is its horizontal flip flag, kept apart from the id
            // below it. Cell (5, 6) gets it, as 5 + 6 = 11.
            if ((x + y) % 11 == 0) w |= 0x80000000u;
            // x * 3 drops out modulo 3, so whole rows are emptied: 0, 3, 6 and so on. This comes
            // after the flip, so that an empty cell is a plain 0 with no flag left on it.
            if (k > 0 && (x * 3 + y) % 3 == 0) w = 0;
            words[std::size_t(y) * SIDE + std::size_t(x)] = w;
        }
    return words;
}

// The binary forms go from words to bytes, through the compressor if there is one, and last to
// base64, since the result has to sit inside a text file.
std::string encoded(Data data, const std::vector<std::uint32_t>& words) {
    switch (data) {
        case Data::csv: return support::csv(words);
        case Data::base64: return support::base64(support::words_bytes(words));
        case Data::zlib: return support::base64(support::zlib_bytes(support::words_bytes(words)));
        case Data::gzip: return support::base64(support::gzip_bytes(support::words_bytes(words)));
        case Data::zstd: return support::base64(support::zstd_bytes(support::words_bytes(words)));
    }
    return {};
}

// Empty for csv and base64, which the TMX writer takes as the sign to leave the compression
// attribute out.
const char* compression(Data data) {
    switch (data) {
        case Data::zlib: return "zlib";
        case Data::gzip: return "gzip";
        case Data::zstd: return "zstd";
        default: return "";
    }
}

// A map folder: the atlas (4 × 4 tiles of 64 × 32), its tileset file, and the map.
struct MapFolder {
    support::MapDir dir;
    std::filesystem::path map;

    MapFolder(bool json, Data data) {
        dir.write_atlas("tiles.png", 4, 4, 64, 32);
        // The sizes must agree with the atlas written above: 4 tiles of 64 make 256, 4 of 32 make
        // 128, and 4 × 4 gives the 16 tiles that layer_words draws from.
        dir.write("tiles.tsx", R"(<tileset name="tiles" tilewidth="64" tileheight="32" tilecount="16" columns="4"><image source="tiles.png" width="256" height="128"/></tileset>)");
        const std::string side = std::to_string(SIDE);
        std::string text;
        if (!json) {
            text = R"(<?xml version="1.0" encoding="UTF-8"?>)"
                   "\n<map version=\"1.8\" orientation=\"isometric\" width=\"" + side + "\" height=\"" + side +
                   "\" tilewidth=\"64\" tileheight=\"32\" infinite=\"0\">\n <tileset firstgid=\"1\" source=\"tiles.tsx\"/>\n";
            for (int k = 0; k < LAYERS; ++k) {
                // Layer ids count from 1 but names from l0. Every form except csv is declared as
                // base64, with its compression named separately.
                text += " <layer id=\"" + std::to_string(k + 1) + "\" name=\"l" + std::to_string(k) + "\" width=\"" + side +
                        "\" height=\"" + side + "\">\n  <data encoding=\"" + (data == Data::csv ? "csv" : "base64") + "\"";
                if (*compression(data) != '\0') text += std::string(" compression=\"") + compression(data) + "\"";
                text += ">\n" + encoded(data, layer_words(k)) + "\n</data>\n </layer>\n";
            }
            text += "</map>\n";
        } else {
            text = "{\"type\":\"map\", \"orientation\":\"isometric\", \"width\":" + side + ", \"height\":" + side +
                   ", \"tilewidth\":64, \"tileheight\":32, \"infinite\":false, \"tilesets\":[{\"firstgid\":1, \"source\":\"tiles.tsx\"}], \"layers\":[";
            for (int k = 0; k < LAYERS; ++k) {
                // The comma goes before each layer but the first, as JSON allows none after the
                // last.
                text += std::string(k == 0 ? "" : ",") + "\n{\"type\":\"tilelayer\", \"id\":" + std::to_string(k + 1) +
                        ", \"name\":\"l" + std::to_string(k) + "\", \"width\":" + side + ", \"height\":" + side + ", ";
                // An array of numbers carries no encoding key; the other branch writes a string
                // and has to say how to decode it.
                if (data == Data::csv) {
                    text += "\"data\":[" + support::csv(layer_words(k)) + "]}";
                } else {
                    text += std::string("\"encoding\":\"base64\", \"compression\":\"") + compression(data) + "\", \"data\":\"" +
                            encoded(data, layer_words(k)) + "\"}";
                }
            }
            text += "]}\n";
        }
        // The map names its tileset by bare file name, so it is written into the same folder.
        map = dir.write(json ? "map.tmj" : "map.tmx", text);
    }
};

void load(benchmark::State& state, bool json, Data data) {
    // Made before the loop, so generating, compressing and writing the files is not timed.
    const MapFolder folder(json, data);
    // Counts the map file alone, not the tileset or its image.
    state.counters["file_bytes"] = double(std::filesystem::file_size(folder.map));
    for (auto _ : state) {
        // The map is destroyed at the end of each pass, so freeing it is part of the time.
        engine::TileMap map = maps::load_tiled(folder.map);
        benchmark::DoNotOptimize(map);
    }
}

// The second argument becomes the end of the benchmark's name, and those after it are passed to
// load following the state.
BENCHMARK_CAPTURE(load, tmx_csv, false, Data::csv)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(load, tmx_base64, false, Data::base64)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(load, tmx_zlib, false, Data::zlib)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(load, tmx_gzip, false, Data::gzip)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(load, tmx_zstd, false, Data::zstd)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(load, tmj_csv, true, Data::csv)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(load, tmj_zstd, true, Data::zstd)->Unit(benchmark::kMillisecond);

}  // namespace
