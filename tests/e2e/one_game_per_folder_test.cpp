// Two games started on one save (a launcher clicked twice): the second is turned away before it
// shows a window or touches a file, told which game holds the save, and the first plays on as if
// nothing happened. Games with saves of their own play side by side in one folder, and another
// user who may read the folder cannot keep the player out.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/game_test.hpp"
#include "tests/e2e/keyboard.hpp"
#include "tests/save_file_examples.hpp"
#include "tests/support/another_user.hpp"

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
    EXPECT_EQ(second.err(), "tarvelune: data/historique.json: Tarvelune (process " + std::to_string(game->pid()) +
                                ") uses this save\n");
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
    // The killed game's lock file is the new game's now; nothing else is left of the killed one.
    EXPECT_EQ(contents(dir.data_dir()),
              (std::vector<std::pair<std::string, std::string>>{
                  {".historique.json.lock", std::to_string(game->pid()) + " Tarvelune\n"}, {"historique.json", NO_PLANTS}}));
    type_keys({"e"});
    EXPECT_EQ(quit_with_escape(), Ending::exited(0));
    EXPECT_EQ(read_file(dir.save_file()), ONE_SUNFLOWER_AT_5_5);
    EXPECT_EQ(game->err(), "");
    EXPECT_EQ(entries(dir.data_dir()), std::vector<std::string>{"historique.json"}) << "the lock file was left";
}

// The farm and Beacons keep different saves, so started in one folder both play: Beacons plays
// (headless), saves and ends while the farm plays on.
TEST_F(OneGamePerFolder, BeaconsStartedInTheFarmsFolderPlaysToo) {
#ifndef TARVELUNE_BEACONS
    GTEST_SKIP() << "the example games are not built";
#else
    type_keys({"e"});
    ASSERT_TRUE(wait_for_save_file(ONE_SUNFLOWER_AT_5_5));
    GameProcess beacons(dir, {.program = TARVELUNE_BEACONS,
                              .environment = {"SDL_VIDEODRIVER=offscreen", "BEACONS_QUIT_AFTER_FRAMES=30"}},
                        "-beacons");
    EXPECT_EQ(beacons.wait_for_exit(PATIENCE), Ending::exited(0));
    EXPECT_EQ(beacons.err(), "");
    EXPECT_NE(read_file_or_empty(dir.work() / "beacons.json").find("\"beacons\": ["), std::string::npos)
        << "Beacons did not save";

    type_keys({"d", "e"});
    EXPECT_EQ(quit_with_escape(), Ending::exited(0));
    EXPECT_EQ(read_file(dir.save_file()), farm::save_text("100.0", {{5, 5}, {6, 5}}));
    EXPECT_EQ(game->err(), "");
#endif
}

// Root ignores permissions, so the tests with a second user run as root and give the other
// part to the user nobody.

// Another user who may read the folders locks them (as the game's lock once was) before the
// player starts: the game plays all the same. Nor can that user open the save's lock file while
// the game holds it.
TEST_F(GameTest, AUserWhoMayReadTheFolderCannotKeepThePlayerOut) {
    if (!running_as_root()) GTEST_SKIP() << "needs a second user: runs as root";
    write_file(dir.save_file(), NO_PLANTS);
    for (const fs::path& folder : {dir.root(), dir.work(), dir.data_dir()})
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    const HeldByNobody reader([&](const std::function<void()>& until_released) {
        // Each descriptor stays open, and its lock held, until the child ends.
        for (const fs::path& folder : {dir.work(), dir.data_dir()}) {
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
            if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) return;
        }
        until_released();
    });
    ASSERT_TRUE(reader.ready());

    start();
    ASSERT_TRUE(wait_for_first_frame()) << game->err();
    type_keys({"e"});
    ASSERT_TRUE(wait_for_save_file(ONE_SUNFLOWER_AT_5_5));
    EXPECT_EQ(as_nobody([&] {
                  const int fd = ::open((dir.data_dir() / ".historique.json.lock").c_str(), O_RDONLY);
                  return fd < 0 && errno == EACCES ? "refused" : "opened";
              }),
              "refused");
    EXPECT_EQ(quit_with_escape(), Ending::exited(0));
    EXPECT_EQ(game->err(), "");
}

// A game of another user's holds the save: the player's game is told whose, and which game.
TEST_F(GameTest, AGameOfAnotherUserIsNamedWithItsUser) {
    if (!running_as_root()) GTEST_SKIP() << "needs a second user: runs as root";
    start({.unprivileged = true});
    ASSERT_TRUE(wait_for_first_frame());
    GameProcess mine(dir, with_program({.no_display = true}), "-mine");
    EXPECT_EQ(mine.wait_for_exit(PATIENCE), Ending::exited(1));
    EXPECT_EQ(mine.err(), "tarvelune: data/historique.json: Tarvelune of user nobody (process " +
                              std::to_string(game->pid()) + ") uses this save\n");
    EXPECT_EQ(quit_with_escape(), Ending::exited(0));
}

}  // namespace
}  // namespace e2e
