// Whatever the map reader is given, it reads a map or refuses it with one MapError; anything else
// escaping aborts. What it reads keeps the promises the model makes: every cell and tile object
// names a tile of a tileset, tilesets are in order of their first gid, and the tile layers hold
// no more cells than a map may. The input is tried as a map in each format and as a tileset file;
// beside it are an atlas, and the tileset and template files of each format it may name
// (fuzz/maps_beside).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <png.h>
#include <stdlib.h>

#include "tarvelune/maps/tiled.hpp"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

void write(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The folder, with tiles.png (2 × 2 tiles of 16 × 8) and the files of fuzz/maps_beside; made once.
const fs::path& scratch() {
    static const fs::path dir = [] {
        std::string pattern = (fs::temp_directory_path() / "tarvelune_fuzz_maps_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) broken("no scratch directory");
        const fs::path d(pattern);
        std::vector<png_byte> pixels(32 * 16 * 4, 0xC0);
        png_image png{};
        png.version = PNG_IMAGE_VERSION;
        png.width = 32;
        png.height = 16;
        png.format = PNG_FORMAT_RGBA;
        if (!png_image_write_to_file(&png, (d / "tiles.png").c_str(), 0, pixels.data(), 0, nullptr)) broken("no atlas");
        for (const auto& entry : fs::directory_iterator(TARVELUNE_FUZZ_MAPS_BESIDE))
            fs::copy_file(entry.path(), d / entry.path().filename());
        return d;
    }();
    return dir;
}

void check_layers(const engine::TileMap& map, const std::vector<engine::Layer>& layers, std::int64_t& cells) {
    for (const engine::Layer& layer : layers) {
        if (const auto* tiles = layer.tiles()) {
            const engine::CellRect b = tiles->bounds();
            cells += b.empty() ? 0 : std::int64_t{b.width} * b.height;
            if (tiles->cells().size() != std::size_t(b.empty() ? 0 : std::int64_t{b.width} * b.height))
                broken("a layer's cells are not its rectangle's");
            for (const engine::Cell c : tiles->cells())
                if (!c.empty() && !map.tile(c.gid)) broken("a cell names a tile in no tileset");
        } else if (const auto* objects = layer.objects()) {
            for (const engine::MapObject& o : objects->objects)
                if (!o.tile.empty() && !map.tile(o.tile.gid)) broken("a tile object names a tile in no tileset");
        } else if (const auto* group = layer.group()) {
            check_layers(map, group->layers, cells);
        }
    }
}

void check(const engine::TileMap& map) {
    for (std::size_t i = 1; i < map.tilesets.size(); ++i)
        if (map.tilesets[i - 1].first_gid >= map.tilesets[i].first_gid) broken("tilesets out of order");
    std::int64_t cells = 0;
    check_layers(map, map.layers, cells);
    if (cells > maps::MAX_MAP_CELLS) broken("more cells than a map may hold");
}

template <typename Load>
void try_load(Load&& load) {
    try {
        load();
    } catch (const maps::MapError& error) {
        if (std::string(error.what()).find('\n') != std::string::npos) broken("an error of more than one line");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    for (const char* name : {"map.tmx", "map.tmj"}) {
        const fs::path file = scratch() / name;
        write(file, input);
        try_load([&] { check(maps::load_tiled(file)); });
    }
    try_load([&] { maps::load_tiled_tileset(scratch() / "map.tmx", 3); });
    return 0;
}
