// Save files the game cannot use, and saves it cannot make: said once on stderr, nothing lost.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/farm_view.hpp"
#include "tests/e2e/game_test.hpp"
#include "tests/e2e/keyboard.hpp"

namespace e2e {
namespace {

namespace fs = std::filesystem;

struct Corrupt {
    const char* name;
    std::string content;
    std::string line = "";  ///< the whole line said, when the case checks it

    friend void PrintTo(const Corrupt& c, std::ostream* out) { *out << c.name; }
};

class CorruptSave : public GameTest, public testing::WithParamInterface<Corrupt> {};

// The game refuses to start on a file it cannot read as a farm, rather than overwrite it later.
TEST_P(CorruptSave, IsRefusedWithStatusOneAndLeftUntouched) {
    const std::string& content = GetParam().content;
    write_file(dir.save_file(), content);
    start();
    EXPECT_EQ(finish(), Ending::exited(1));
    EXPECT_EQ(read_file(dir.save_file()), content);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.data_dir()), fs::directory_iterator()), 1)
        << "the data directory holds more than the save file";
    const std::string err = game->err();
    EXPECT_EQ(line_count(err), 1) << err;
    EXPECT_TRUE(err.ends_with("\n")) << err;
    EXPECT_NE(err.find("data/historique.json"), std::string::npos) << err;
    if (!GetParam().line.empty()) {
        EXPECT_EQ(err, GetParam().line);
    }
    EXPECT_EQ(game->out(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Files, CorruptSave,
    testing::Values(Corrupt{"CutShort", R"({"score_eco": 100.0,)"},
                    Corrupt{"PlantesNotAnArray", R"({"score_eco": 100.0, "plantes": 5})"},
                    Corrupt{"PlantWithoutPos", R"({"score_eco": 100.0, "plantes": [{"nom": "Tournesol"}]})"},
                    Corrupt{"ScoreNotANumber", R"({"score_eco": "cent", "plantes": []})"},
                    Corrupt{"NotAnObject", "[1, 2]"},
                    // Loaded, the third element would be gone at the next save.
                    Corrupt{"PosWithThreeElements", R"({"score_eco": 100.0, "plantes": [{"pos": [1, 2, 3], "nom": "Tournesol"}]})",
                            "tarvelune: data/historique.json: \"plantes\"[0]: \"pos\" is not an array of two integers\n"},
                    // A key the farm does not know is still held to the nesting limit.
                    Corrupt{"UnknownKeyNestedTooDeep", R"({"score_eco": 100.0, "notes": )" + std::string(400000, '['),
                            "tarvelune: data/historique.json: line 1, column 1030: nested deeper than 1000 levels\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The save is read through a memory map: an editor that cuts it short in place while the game
// loads it takes pages from under the parser. The game says so and leaves the file as it is.
TEST_F(GameTest, ASaveCutShortWhileItLoadsIsRefusedWithStatusOne) {
    std::vector<farm::Cell> plants;
    for (int i = 0; i < 50000; ++i) plants.push_back({i % 12, i / 12 % 12});
    write_file(dir.save_file(), farm::save_text("100.0", plants));
    constexpr std::uintmax_t CUT = 1 << 20;
    ASSERT_GT(fs::file_size(dir.save_file()), 4 * CUT);
    GameOptions options;
    const char* const asan = std::getenv("ASAN_OPTIONS");
    // Under the sanitizers, the shim comes before their runtime in the game's libraries.
    options.environment = {std::string("LD_PRELOAD=") + TARVELUNE_CUT_SAVE_ON_MAP, "CUT_SAVE_TO=" + std::to_string(CUT),
                           std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
                               "verify_asan_link_order=0"};
    start(options);
    EXPECT_EQ(finish(), Ending::exited(1));
    EXPECT_EQ(game->err(), "tarvelune: data/historique.json: the file changed while it was read (another program cut it "
                           "short or wrote to it); nothing was loaded\n");
    EXPECT_EQ(fs::file_size(dir.save_file()), CUT);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.data_dir()), fs::directory_iterator()), 1)
        << "the data directory holds more than the save file";
}

struct NotAFile {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* cause;

    friend void PrintTo(const NotAFile& c, std::ostream* out) { *out << c.name; }
};

class NotAFileSave : public GameTest, public testing::WithParamInterface<NotAFile> {};

// Each of these once hung the game, ate the memory or aborted it; now each is refused at once.
TEST_P(NotAFileSave, IsRefusedAtOnceWithOneLineAndLeftAsItWas) {
    fs::create_directories(dir.data_dir());
    GetParam().make(dir.save_file());
    const auto kind = fs::symlink_status(dir.save_file()).type();
    const auto size = fs::is_regular_file(dir.save_file()) ? fs::file_size(dir.save_file()) : 0;
    start();
    EXPECT_EQ(finish(), Ending::exited(1));
    EXPECT_EQ(game->err(), std::string("tarvelune: data/historique.json: ") + GetParam().cause + "\n");
    EXPECT_EQ(game->out(), "");
    EXPECT_EQ(fs::symlink_status(dir.save_file()).type(), kind);
    if (fs::is_regular_file(dir.save_file())) {
        EXPECT_EQ(fs::file_size(dir.save_file()), size);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.data_dir()), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, NotAFileSave,
    testing::Values(
        NotAFile{"Fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
                 "cannot read: it is a FIFO, not a regular file"},
        NotAFile{"LinkToDevZero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
                 "cannot read: it is a character device, not a regular file"},
        NotAFile{"Sparse40GB",
                 [](const fs::path& p) {
                     write_file(p, "");
                     fs::resize_file(p, 40'000'000'000);
                 },
                 "cannot read: the file is too large: 40000000000 bytes, more than the limit of 268435456 "
                 "bytes (256 MiB)"}),
    [](const auto& info) { return std::string(info.param.name); });

// `data` a link to a place that is not there (a disk not mounted, say): the save says so,
// rather than "File exists", and the game goes on.
TEST_F(GameTest, DataLinkedToAMissingPlaceIsSaidAsSuchAtEverySave) {
    fs::create_directory_symlink("../nowhere", dir.data_dir());
    start();
    ASSERT_TRUE(wait_for_first_frame());
    type_keys({"e"});
    ASSERT_TRUE(wait_for_stderr_lines(1));
    EXPECT_TRUE(game->running());
    EXPECT_EQ(quit_with_escape(), Ending::exited(1));
    const std::string line =
        "tarvelune: data/historique.json: cannot create directory data: data is a symbolic link to ../nowhere, "
        "which does not exist\n";
    EXPECT_EQ(game->err(), line + line);
    EXPECT_FALSE(fs::exists(dir.root() / "nowhere"));
    EXPECT_TRUE(fs::is_symlink(dir.data_dir()));
}

// The data directory and its file are read-only to the game, which runs as an ordinary user
// (root would write anyway).
class ReadOnlySave : public GameTest {
protected:
    const std::string old_farm = R"({"score_eco": 100.0, "plantes": []})";

    void SetUp() override {
        GameTest::SetUp();
        if (IsSkipped()) return;
        write_file(dir.save_file(), old_farm);
        fs::permissions(dir.save_file(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        fs::permissions(dir.data_dir(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                            fs::perms::group_exec | fs::perms::others_read |
                                            fs::perms::others_exec);
        start({.debug = std::nullopt, .unprivileged = true});
        ASSERT_TRUE(wait_for_first_frame());
    }
};

TEST_F(ReadOnlySave, FailedPlantingSaveIsSaidOnceAndTheGameGoesOn) {
    type_keys({"e"});
    const Point start = farm::anchor(farm::START);
    EXPECT_TRUE(wait_for_colour({start.x, start.y - 15}, farm::PLANT)) << "the new plant is not drawn";
    ASSERT_TRUE(wait_for_stderr_lines(1));
    const std::string err = game->err();
    EXPECT_EQ(line_count(err), 1) << err;
    EXPECT_NE(err.find("data/historique.json"), std::string::npos) << err;
    EXPECT_TRUE(game->running());
    EXPECT_EQ(read_file(dir.save_file()), old_farm);
}

TEST_F(ReadOnlySave, QuitWhoseSaveFailsEndsWithStatusOne) {
    type_keys({"e"});
    ASSERT_TRUE(wait_for_stderr_lines(1));
    EXPECT_EQ(quit_with_escape(), Ending::exited(1));
    const std::string err = game->err();
    ASSERT_EQ(line_count(err), 2) << err;
    const std::string second = err.substr(err.find('\n') + 1);
    EXPECT_NE(second.find("data/historique.json"), std::string::npos) << err;
    EXPECT_EQ(game->out(), "");
    EXPECT_EQ(read_file(dir.save_file()), old_farm);
}

}  // namespace
}  // namespace e2e
