// A save file that is a symbolic link (into a synced folder, say), or a data folder that is one:
// the farm is read through the link and saved through it, and the links stay links. A link that
// another user planted where others may write is never followed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/game_test.hpp"
#include "tests/e2e/keyboard.hpp"
#include "tests/save_file_examples.hpp"
#include "tests/support/another_user.hpp"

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

// In a folder others may write (a shared one), another user makes the save a link to a JSON file
// of the player's, before the game starts or while it plays. The game follows no such link: the
// start is refused, or each save, in one line, and the player's file is left as it was.
struct Planted {
    const char* name;
    bool while_playing;  ///< planted after the first planting, rather than before the start

    friend void PrintTo(const Planted& c, std::ostream* out) { *out << c.name; }
};

class PlantedLink : public GameTest, public testing::WithParamInterface<Planted> {};

TEST_P(PlantedLink, IsNotFollowedAndThePlayersFileIsLeftAsItWas) {
    if (!running_as_root()) GTEST_SKIP() << "needs a second user: runs as root";
    const std::string mine = "{\"notes\": \"the player's own, not a farm\"}";
    const fs::path notes = dir.root() / "private/notes.json";
    write_file(notes, mine);
    fs::create_directories(dir.data_dir());
    fs::permissions(dir.data_dir(), fs::perms::all);  // a shared folder: anyone may write in it
    const auto plant_link = [&] {
        fs::remove(dir.save_file());
        fs::create_symlink(notes, dir.save_file());
        ASSERT_EQ(::lchown(dir.save_file().c_str(), NOBODY, NOBODY), 0);
    };
    const std::string refusal = "tarvelune: data/historique.json: not following the symbolic link data/historique.json: "
                                "it belongs to user nobody, and its folder data may be written by other users\n";
    if (!GetParam().while_playing) {
        plant_link();
        start();
        EXPECT_EQ(finish(), Ending::exited(1));
        EXPECT_EQ(game->err(), refusal);
    } else {
        start();
        ASSERT_TRUE(wait_for_first_frame());
        type_keys({"e"});
        ASSERT_TRUE(wait_for_save_file(test_examples::ONE_SUNFLOWER_AT_5_5));
        plant_link();
        type_keys({"d", "e"});
        ASSERT_TRUE(wait_for_stderr_lines(1));
        EXPECT_EQ(game->err(), refusal);
        EXPECT_TRUE(wait_for_dot_at(farm::anchor({6, 5}))) << "the game stopped after the refused save";
        EXPECT_EQ(quit_with_escape(), Ending::exited(1)) << "the quit's save is refused too";
        EXPECT_EQ(game->err(), refusal + refusal);
    }
    EXPECT_EQ(read_file(notes), mine);
    EXPECT_EQ(entries(notes.parent_path()), std::vector<std::string>{"notes.json"});
    EXPECT_EQ(fs::read_symlink(dir.save_file()), notes);
    EXPECT_EQ(game->out(), "");
}

INSTANTIATE_TEST_SUITE_P(Links, PlantedLink,
                         testing::Values(Planted{"BeforeTheStart", false}, Planted{"WhileTheGamePlays", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
