// Two games started in one folder (a launcher clicked twice): the second is turned away before
// it shows a window or touches a file, and the first plays on as if nothing happened.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/game_test.hpp"
#include "tests/e2e/keyboard.hpp"
#include "tests/save_file_examples.hpp"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using test_examples::NO_PLANTS;
using test_examples::ONE_SUNFLOWER_AT_5_5;

// Names of the entries of `folder`, with what each holds.
std::vector<std::pair<std::string, std::string>> contents(const fs::path& folder) {
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& entry : fs::directory_iterator(folder))
        found.emplace_back(entry.path().filename().string(), read_file(entry.path()));
    std::sort(found.begin(), found.end());
    return found;
}

using OneGamePerFolder = RunningGame;

TEST_F(OneGamePerFolder, ASecondGameIsRefusedBeforeItsWindowAndTheFirstPlaysOn) {
    type_keys({"e"});
    ASSERT_TRUE(wait_for_save_file(ONE_SUNFLOWER_AT_5_5));
    // Looks like a crash's leftover, but the first game is alive: the second must not clean it.
    write_file(dir.data_dir() / "historique.json.tmp-Ab12Cd", "not the second game's");
    const auto before = contents(dir.data_dir());

    // Without a display: a game that opened its window before looking at the lock would fail
    // on that instead.
    GameProcess second(dir, with_program({.debug = std::nullopt, .unprivileged = false, .no_display = true}), "-second");
    EXPECT_EQ(second.wait_for_exit(PATIENCE), Ending::exited(1));
    EXPECT_EQ(second.err(), "tarvelune: data/historique.json: another running game uses this save\n");
    EXPECT_EQ(second.out(), "");
    EXPECT_EQ(contents(dir.data_dir()), before);

    type_keys({"d", "e"});
    EXPECT_TRUE(wait_for_save_file(farm::save_text("100.0", {{5, 5}, {6, 5}})));
    EXPECT_EQ(quit_with_escape(), Ending::exited(0));
    EXPECT_EQ(read_file(dir.save_file()), farm::save_text("100.0", {{5, 5}, {6, 5}}));
    EXPECT_EQ(game->err(), "");
}

// The lock dies with the process; what a killed game's save left half-made is cleared by the
// next game, which plays normally.
TEST_F(GameTest, AKilledGameLeavesNeitherTheLockNorItsTemporaryFilesBehind) {
    write_file(dir.save_file(), NO_PLANTS);
    start();
    ASSERT_TRUE(wait_for_first_frame());
    ::kill(game->pid(), SIGKILL);
    EXPECT_EQ(finish(), (Ending{true, SIGKILL}));
    write_file(dir.data_dir() / "historique.json.tmp-Ab12Cd", R"({"score_eco": 100.0, "pla)");
    write_file(dir.data_dir() / "historique.json.tmp", R"({"score_eco": 100.0, "pla)");  // older versions' name

    start();
    ASSERT_TRUE(wait_for_first_frame());
    EXPECT_EQ(contents(dir.data_dir()), (std::vector<std::pair<std::string, std::string>>{{"historique.json", NO_PLANTS}}));
    type_keys({"e"});
    EXPECT_EQ(quit_with_escape(), Ending::exited(0));
    EXPECT_EQ(read_file(dir.save_file()), ONE_SUNFLOWER_AT_5_5);
    EXPECT_EQ(game->err(), "");
}

}  // namespace
}  // namespace e2e
