// What other programs and the system's limits do to the save while the game runs: a farm another
// program wrote is never written over, files the game did not make are never removed, a saver
// thread that cannot start still saves the farm, and a failed save shows in the window's title.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <regex>
#include <sstream>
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

const std::string THEIRS = R"({"score_eco": 42.0, "plantes": [{"pos": [1, 1], "nom": "Tournesol"}]})";

// The folder's entries other than the save file.
std::vector<fs::path> others_in(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != "historique.json") found.push_back(entry.path());
    return found;
}

struct Change {
    const char* name;
    bool farm_at_start;                        ///< the game reads a farm, or starts on none
    std::function<void(const fs::path&)> act;  ///< another program, on the save file
    bool plant_first;                          ///< the game plants (and saves) before the change
    int ending_signal = 0;                     ///< the game is ended by this signal, not Escape

    friend void PrintTo(const Change& c, std::ostream* out) { *out << c.name; }
};

class ChangedUnderTheGame : public GameTest, public testing::WithParamInterface<Change> {};

// The game's quit finds another program's farm in the file: it keeps it, saves its own beside
// it under a name that says what it is, says both in one line, and ends with status 1.
TEST_P(ChangedUnderTheGame, TheOtherFarmIsKeptAndTheGamesIsSavedBesideIt) {
    const Change& c = GetParam();
    if (c.farm_at_start) {
        write_file(dir.save_file(), NO_PLANTS);
        fs::last_write_time(dir.save_file(), fs::last_write_time(dir.save_file()) - std::chrono::hours(24));
    }
    start();
    ASSERT_TRUE(wait_for_first_frame());
    if (c.plant_first) {
        type_keys({"e"});
        ASSERT_TRUE(wait_for_save_file(ONE_SUNFLOWER_AT_5_5));
    }
    c.act(dir.save_file());
    if (c.ending_signal != 0) {
        ASSERT_EQ(::kill(game->pid(), c.ending_signal), 0);
        EXPECT_EQ(finish(), Ending::exited(1));
    } else {
        EXPECT_EQ(quit_with_escape(), Ending::exited(1));
    }

    EXPECT_EQ(read_file(dir.save_file()), THEIRS);
    const std::vector<fs::path> copies = others_in(dir.data_dir());
    ASSERT_EQ(copies.size(), 1u);
    const std::string copy = copies[0].filename().string();
    EXPECT_TRUE(std::regex_match(copy, std::regex(R"(historique \(conflicting copy from Tarvelune \d{4}-\d\d-\d\d \d{6}\)\.json)")))
        << copy;
    EXPECT_EQ(read_file(copies[0]), c.plant_first ? ONE_SUNFLOWER_AT_5_5 : NO_PLANTS);
    EXPECT_EQ(game->err(), "tarvelune: data/historique.json: data/historique.json was changed by another program while "
                           "the game ran, so it is left as it is; this save is written beside it in data/" + copy + "\n");
    EXPECT_EQ(game->out(), "");
}

void rename_theirs_in(const fs::path& save) {
    write_file(save.string() + ".sync", THEIRS);
    fs::rename(save.string() + ".sync", save);
}

void write_theirs_in_place(const fs::path& save) {
    fs::create_directories(save.parent_path());
    std::FILE* file = std::fopen(save.c_str(), "w");
    ASSERT_NE(file, nullptr) << save;
    std::fputs(THEIRS.c_str(), file);
    std::fclose(file);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedUnderTheGame,
    testing::Values(Change{"RenamedInAfterTheLoad", true, rename_theirs_in, false},
                    Change{"WrittenInPlaceAfterTheLoad", true, write_theirs_in_place, false},
                    Change{"AppearedWhereTheGameReadNone", false, write_theirs_in_place, false},
                    Change{"RenamedInAfterAPlanting", false, rename_theirs_in, true},
                    Change{"WrittenInPlaceAfterAPlanting", false, write_theirs_in_place, true},
                    Change{"RenamedInThenEndedBySigterm", true, rename_theirs_in, false, SIGTERM}),
    [](const auto& info) { return std::string(info.param.name); });

// Once the farm went beside the changed file, every later save goes there too, and the quit
// still says the farm is not where the next start reads it.
TEST_F(GameTest, LaterSavesKeepToTheCopyAndTheQuitStaysAFailure) {
    start();
    ASSERT_TRUE(wait_for_first_frame());
    rename_theirs_in(dir.save_file());
    type_keys({"e"});
    ASSERT_TRUE(wait_for_stderr_lines(1));
    type_keys({"d", "e"});
    EXPECT_EQ(quit_with_escape(), Ending::exited(1));
    EXPECT_EQ(read_file(dir.save_file()), THEIRS);
    const std::vector<fs::path> copies = others_in(dir.data_dir());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(read_file(copies[0]), farm::save_text("100.0", {{5, 5}, {6, 5}}));
    EXPECT_EQ(line_count(game->err()), 1) << game->err();
}

// A conflicting copy is the game's own file beside the save: swapped for a link (into a private
// folder of the player's), it is left alone and the farm goes to a new copy beside the save,
// named after the save as the first was, and nothing is made where the link leads.
TEST_F(GameTest, ACopySwappedForALinkIsNotWrittenThroughAndTheNextCopyIsNamedAfterTheSave) {
    fs::create_directories(dir.root() / "private");
    start();
    ASSERT_TRUE(wait_for_first_frame());
    rename_theirs_in(dir.save_file());
    type_keys({"e"});
    ASSERT_TRUE(wait_for_stderr_lines(1));
    const std::vector<fs::path> first = others_in(dir.data_dir());
    ASSERT_EQ(first.size(), 1u);
    fs::remove(first[0]);
    fs::create_symlink(dir.root() / "private/farm.json", first[0]);

    type_keys({"d", "e"});
    ASSERT_TRUE(wait_for_stderr_lines(2));
    EXPECT_EQ(quit_with_escape(), Ending::exited(1));
    EXPECT_EQ(entries(dir.root() / "private"), std::vector<std::string>{}) << "a file was made through the link";
    EXPECT_EQ(fs::read_symlink(first[0]), dir.root() / "private/farm.json");
    EXPECT_EQ(read_file(dir.save_file()), THEIRS);
    std::vector<fs::path> copies;
    for (const fs::path& copy : others_in(dir.data_dir()))
        if (copy != first[0]) copies.push_back(copy);
    ASSERT_EQ(copies.size(), 1u);
    const std::string name = copies[0].filename().string();
    EXPECT_TRUE(std::regex_match(
        name, std::regex(R"(historique \(conflicting copy from Tarvelune \d{4}-\d\d-\d\d \d{6}( \d+)?\)\.json)")))
        << name;
    EXPECT_EQ(read_file(copies[0]), farm::save_text("100.0", {{5, 5}, {6, 5}}));
    EXPECT_EQ(line_count(game->err()), 2) << game->err();  // each copy said once; the quit saved to the second
}

// Names like the game's temporaries, but files a user keeps: a start removes none of them,
// whether it then plays or fails for want of a display.
TEST_F(GameTest, FilesNamedLikeTemporariesThatTheGameDidNotMakeStay) {
    const std::vector<std::string> names = {"historique.json.tmp", "historique.json.tmp-backup",
                                            "historique.json.tmp-MYCOPY"};
    write_file(dir.save_file(), NO_PLANTS);
    for (const std::string& name : names) write_file(dir.data_dir() / name, ONE_SUNFLOWER_AT_5_5);
    const auto kept = [&] {
        for (const std::string& name : names)
            if (read_file(dir.data_dir() / name) != ONE_SUNFLOWER_AT_5_5) return false;
        return true;
    };

    GameProcess headless(dir, with_program({.debug = std::nullopt, .unprivileged = false, .no_display = true}),
                         "-headless");
    EXPECT_EQ(headless.wait_for_exit(PATIENCE), Ending::exited(1));
    EXPECT_TRUE(kept()) << "a start without a display removed a user's file";

    start();
    ASSERT_TRUE(wait_for_first_frame());
    EXPECT_TRUE(kept()) << "a start removed a user's file";
    EXPECT_EQ(quit_with_escape(), Ending::exited(0));
    EXPECT_TRUE(kept());
}

// No thread can be started any more (the user's limit of processes reached): the plantings
// and the quit are still saved, on the game's own thread, and that is said once.
TEST_F(GameTest, WithoutAThreadToSaveOnTheFarmIsStillSavedAndThatIsSaidOnce) {
    GameOptions options;
    options.unprivileged = true;
    options.leak_check = false;
    start(options);
    ASSERT_TRUE(wait_for_first_frame());
    ASSERT_TRUE(game->lower_limit(RLIMIT_NPROC, 0));
    type_keys({"e"});
    ASSERT_TRUE(wait_for_save_file(ONE_SUNFLOWER_AT_5_5));
    type_keys({"d", "e"});
    ASSERT_TRUE(wait_for_save_file(farm::save_text("100.0", {{5, 5}, {6, 5}})));
    EXPECT_EQ(quit_with_escape(), Ending::exited(0));
    EXPECT_EQ(game->err(),
              "tarvelune: data/historique.json: no thread could be started to save it (the system's limit of threads "
              "or memory: Resource temporarily unavailable); it is saved on the game's own thread instead\n");
    EXPECT_EQ(game->out(), "");
}

// A game started from a menu has no terminal: a failed save shows in the window's title until a
// save lands again.
TEST_F(GameTest, AFailedSaveShowsInTheTitleUntilASaveLands) {
    write_file(dir.save_file(), NO_PLANTS);
    const auto read_only = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(dir.data_dir(), read_only);
    start({.debug = std::nullopt, .unprivileged = true});
    ASSERT_TRUE(wait_for_first_frame());
    type_keys({"e"});
    EXPECT_TRUE(wait_until([&] { return x11->title(window) == "Tarvelune - save failed: Permission denied"; },
                           "the failure in the title"))
        << x11->title(window);
    fs::permissions(dir.data_dir(), read_only | fs::perms::owner_write);
    type_keys({"d", "e"});
    EXPECT_TRUE(wait_until([&] { return x11->title(window) == "Tarvelune"; }, "the title back to \"Tarvelune\""))
        << x11->title(window);
    EXPECT_EQ(quit_with_escape(), Ending::exited(0));
    EXPECT_EQ(read_file(dir.save_file()), farm::save_text("100.0", {{5, 5}, {6, 5}}));
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// The save is one file mounted into place (a container's single-file volume): nothing can be
// renamed onto it, so no save could ever land. Said at once, before a farm is played that could
// not be kept, and the file is left as it is.
TEST_F(GameTest, ASaveThatIsAMountPointOfItsOwnIsRefusedAtStartInOneLine) {
    if (!can_mount_privately()) GTEST_SKIP() << "no right to make a mount namespace here";
    const fs::path volume = dir.root() / "volume.json";
    write_file(volume, ONE_SUNFLOWER_AT_5_5);
    write_file(dir.save_file(), "");
    start({.debug = std::nullopt, .unprivileged = false, .no_display = false, .closed_descriptors = {},
           .stderr_to_pipe = false, .display = std::nullopt, .leak_check = true, .mounted_over_save = volume});
    EXPECT_EQ(finish(), Ending::exited(1));
    EXPECT_EQ(game->err(), "tarvelune: data/historique.json: it is a mount point of its own (one file mounted there), "
                           "and the system lets nothing be renamed onto it, so no save could replace it: mount the "
                           "folder that holds it instead\n");
    EXPECT_EQ(game->out(), "");
    EXPECT_EQ(read_file(volume), ONE_SUNFLOWER_AT_5_5);
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// Two working folders whose `data` leads to one place are one save: a game started in the
// second is turned away, and neither the first's farm nor a file beside it is touched.
TEST_F(GameTest, AGameInAnotherFolderWhoseDataLeadsToTheSameSaveIsTurnedAway) {
    write_file(dir.save_file(), NO_PLANTS);
    start();
    ASSERT_TRUE(wait_for_first_frame());
    type_keys({"e"});
    ASSERT_TRUE(wait_for_save_file(ONE_SUNFLOWER_AT_5_5));
    write_file(dir.data_dir() / "historique.json.tmp-Ab12Cd", "{\"score_eco\": 100.0, \"pla");

    GameDir other;
    fs::create_directory_symlink(dir.data_dir(), other.data_dir());
    GameProcess second(other, with_program({.debug = std::nullopt, .unprivileged = false, .no_display = true}));
    EXPECT_EQ(second.wait_for_exit(PATIENCE), Ending::exited(1));
    EXPECT_EQ(second.err(), "tarvelune: data/historique.json: Tarvelune (process " + std::to_string(game->pid()) +
                                ") uses this save\n");
    EXPECT_EQ(read_file(dir.data_dir() / "historique.json.tmp-Ab12Cd"), "{\"score_eco\": 100.0, \"pla");

    EXPECT_EQ(quit_with_escape(), Ending::exited(0));
    EXPECT_EQ(read_file(dir.save_file()), ONE_SUNFLOWER_AT_5_5);
    EXPECT_EQ(game->err(), "");
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// The game's address space, in bytes, from the kernel's own count.
unsigned long address_space_of(pid_t pid) {
    std::istringstream status(read_file("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmSize:")) return std::stoul(line.substr(7)) * 1024;
    return 0;
}

// Memory runs out (the address space capped where it stands). Where it runs out first is the
// allocator's business: the saver thread cannot start, the planting cannot be made, or a save
// cannot. Whichever it is, each is said in a line naming what ran out, nothing aborts, the file
// holds a whole farm (the last one saved, or the one played once a save lands), and the status
// is 1 exactly when the file is not the farm played.
TEST_F(GameTest, RunningOutOfMemoryIsSaidAndNeverAborts) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's own allocator ends the process when memory runs out; the release "
                    "build runs this test";
#endif
    std::vector<farm::Cell> plants;
    for (int i = 0; i < 100'000; ++i) plants.push_back({i % 12, (i / 12) % 12});
    const std::string farm = farm::save_text("100.0", plants);
    plants.push_back({5, 5});
    const std::string planted = farm::save_text("100.0", plants);
    write_file(dir.save_file(), farm);
    start({.debug = std::nullopt, .unprivileged = true});
    ASSERT_TRUE(wait_for_first_frame());
    const unsigned long used = address_space_of(game->pid());
    ASSERT_GT(used, 0u);
    ASSERT_TRUE(game->lower_limit(RLIMIT_AS, used + (1 << 20)));
    type_keys({"e"});
    ASSERT_TRUE(wait_for_stderr_lines(1));
    EXPECT_TRUE(game->running());
    const Ending ending = quit_with_escape();

    const std::string err = game->err();
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(line.starts_with("tarvelune: ")) << line;
        EXPECT_TRUE(line.find("memory") != std::string::npos) << line;
    }
    const bool planting_refused = err.find("not enough memory to plant") != std::string::npos;
    // Compared as a flag, not with EXPECT_EQ: a diff of two 12 MB texts is more than a test needs.
    const std::string on_disk = read_file(dir.save_file());
    const bool kept_old = on_disk == farm;
    const bool saved_played = on_disk == (planting_refused ? farm : planted);
    EXPECT_TRUE(kept_old || saved_played) << "the file holds neither farm (" << on_disk.size() << " bytes)";
    EXPECT_EQ(ending, Ending::exited(saved_played ? 0 : 1)) << err;
    EXPECT_EQ(game->out(), "");
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// A farm at the edge of the largest file a start reads: the planting that still fits is saved,
// the one that would cross the limit is refused in one line, and the file left is one the next
// start reads.
TEST_F(GameTest, NoSaveIsWrittenThatTheNextStartWouldRefuse) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a farm of 256 MiB is too slow to load under the sanitizers; the release build runs this test";
#endif
    constexpr std::size_t LIMIT = std::size_t(256) << 20;
    const std::size_t one = farm::save_text("100.0", {{5, 5}}).size();
    const std::size_t each = farm::save_text("100.0", {{5, 5}, {5, 5}}).size() - one;
    // Plants at one-digit cells all take `each` bytes: with one more the file is at most the
    // limit, with two more it is beyond.
    const std::size_t count = (LIMIT - one) / each;
    std::vector<farm::Cell> plants;
    plants.reserve(count + 1);
    for (std::size_t i = 0; i < count; ++i) plants.push_back({int(i % 10), int(i / 10 % 10)});
    write_file(dir.save_file(), farm::save_text("100.0", plants));
    plants.push_back({5, 5});
    const std::string fits = farm::save_text("100.0", plants);
    ASSERT_LE(fits.size(), LIMIT);
    ASSERT_GT(fits.size() + each, LIMIT);

    start();
    ASSERT_TRUE(wait_for_first_frame());
    type_keys({"e"});
    ASSERT_TRUE(wait_until([&] { return fs::file_size(dir.save_file()) == fits.size(); }, "the planting that fits saved"));
    type_keys({"e"});
    ASSERT_TRUE(wait_for_stderr_lines(1));
    EXPECT_EQ(quit_with_escape(), Ending::exited(1));
    EXPECT_EQ(read_file(dir.save_file()), fits);
    const std::string line = "tarvelune: data/historique.json: cannot save: the save would take " +
                             std::to_string(fits.size() + each) +
                             " bytes, more than the limit of 268435456 bytes (256 MiB) a save file may have to be read "
                             "again; the file keeps what was saved last\n";
    EXPECT_EQ(game->err(), line + line);

    start();
    ASSERT_TRUE(wait_for_first_frame()) << "the next start refused the file";
    EXPECT_EQ(quit_with_escape(), Ending::exited(0));
}

}  // namespace
}  // namespace e2e
