// A save file that is a symbolic link (into a synced folder, say), or a data folder that is one:
// the farm is read through the link and saved through it, and the links stay links.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/game_test.hpp"
#include "tests/e2e/keyboard.hpp"
#include "tests/save_file_examples.hpp"

namespace e2e {
namespace {

namespace fs = std::filesystem;

struct Linked {
    const char* name;
    const char* link;     ///< under the working directory
    const char* holds;    ///< what the link holds
    const char* target;   ///< the file really read and written, under the scratch root
    bool farm_there;      ///< the target holds a farm of one sunflower at (5, 5) before the game

    friend void PrintTo(const Linked& c, std::ostream* out) { *out << c.name; }
};

class LinkedSave : public GameTest, public testing::WithParamInterface<Linked> {};

TEST_P(LinkedSave, IsReadAndSavedThroughTheLink) {
    const Linked& c = GetParam();
    const fs::path target = dir.root() / c.target;
    fs::create_directories(target.parent_path());
    fs::create_directories((dir.work() / c.link).parent_path());
    fs::create_symlink(c.holds, dir.work() / c.link);
    if (c.farm_there) write_file(target, test_examples::ONE_SUNFLOWER_AT_5_5);

    start();
    ASSERT_TRUE(wait_for_first_frame());
    type_keys({"d", "e"});
    std::vector<farm::Cell> plants;
    if (c.farm_there) plants.push_back({5, 5});
    plants.push_back({6, 5});
    const std::string expected = farm::save_text("100.0", plants);
    EXPECT_EQ(quit_with_escape(), Ending::exited(0));

    EXPECT_EQ(read_file(target), expected);
    EXPECT_TRUE(fs::is_symlink(dir.work() / c.link));
    EXPECT_EQ(fs::read_symlink(dir.work() / c.link), c.holds);
    EXPECT_EQ(read_file(dir.save_file()), expected);
    for (const fs::path& folder : {target.parent_path(), dir.save_file().parent_path()})
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    EXPECT_EQ(game->err(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkedSave,
    testing::Values(Linked{"SaveLinkedIntoAnotherFolder", "data/historique.json", "../../sync/farm.json",
                           "sync/farm.json", true},
                    Linked{"DataLinkedToAFolder", "data", "../sync", "sync/historique.json", true},
                    Linked{"DanglingLinkIsWrittenThrough", "data/historique.json", "../../sync/new.json",
                           "sync/new.json", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
