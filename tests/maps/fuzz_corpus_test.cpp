// The map fuzzer's corpus, read as the fuzzer reads it, beside the same atlas, tileset and
// template files:
// its seeds are maps the reader reads, and the inputs that once found faults (any other name)
// are read or refused with a MapError, never worse.
#include "tarvelune/maps/tiled.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/map_files.hpp"

namespace {

namespace fs = std::filesystem;
using namespace support;

TEST(MapFuzzCorpus, SeedsReadAndFoundFaultsAreRefusedInOneLine) {
    MapDir dir;
    dir.write_atlas("tiles.png", 2, 2, 16, 8);
    for (const auto& entry : fs::directory_iterator(TARVELUNE_FUZZ_MAPS_BESIDE))
        fs::copy_file(entry.path(), dir / entry.path().filename());
    int seeds = 0;
    for (const auto& entry : fs::directory_iterator(TARVELUNE_FUZZ_MAPS_CORPUS)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const fs::path copy = dir.write(name, support::read_file(entry.path()));
        const std::string extension = entry.path().extension().string();
        if (extension == ".tmx" || extension == ".tmj") {
            EXPECT_NO_THROW(maps::load_tiled(copy));
            ++seeds;
        } else if (extension == ".tsx") {
            EXPECT_NO_THROW(maps::load_tiled_tileset(copy));
            ++seeds;
        } else {
            try {
                maps::load_tiled(copy);
            } catch (const maps::MapError&) {
            }
        }
    }
    EXPECT_GE(seeds, 10);
}

}  // namespace
