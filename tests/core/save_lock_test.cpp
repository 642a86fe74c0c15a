#include "tarvelune/core/save_lock.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/files.hpp"

namespace {

namespace fs = std::filesystem;
using support::write_file;

// The SaveLockError's message and whether it says the save is busy, or "locked".
std::string lock_error(const fs::path& save, bool* busy = nullptr) {
    try {
        core::SaveLock lock(save);
    } catch (const core::SaveLockError& e) {
        if (busy) *busy = e.busy;
        return e.what();
    }
    return "locked";
}

// flock locks belong to an open file, so a second lock in the same process is refused exactly
// as a second game's is.
TEST(SaveLock, ASecondLockOnTheSaveIsRefusedUntilTheFirstEnds) {
    support::ScratchDir dir;
    const fs::path save = dir / "data/historique.json";
    std::optional<core::SaveLock> first(std::in_place, save);
    EXPECT_FALSE(fs::exists(dir / "data")) << "taking the lock created something";

    bool busy = false;
    EXPECT_EQ(lock_error(save, &busy), save.string() + ": another running game uses this save");
    EXPECT_TRUE(busy);
    write_file(save, "{}");  // the first game has saved meanwhile: still the same lock
    EXPECT_EQ(lock_error(save), save.string() + ": another running game uses this save");

    first.reset();
    EXPECT_EQ(lock_error(save), "locked");
}

// Two working folders whose "data" leads to one place, or a save linked into another game's
// folder: one save, so one game.
TEST(SaveLock, TheFolderTheSaveReallyIsInIsLockedToo) {
    support::ScratchDir dir;
    fs::create_directories(dir / "shared");
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // (link, what it holds), under dir
        std::string second;                                     // the second game's save
    } cases[] = {
        {"both data folders lead to one place", {{"a/data", "../shared"}, {"b/data", "../shared"}}, "b/data/historique.json"},
        {"the second's data leads to the first's", {{"a/data", "../shared"}, {"b/data", "../a/data"}}, "b/data/historique.json"},
        {"the second's save is a link into the first's folder",
         {{"a/data", "../shared"}, {"b/data/historique.json", "../../shared/historique.json"}}, "b/data/historique.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "a");
        fs::remove_all(dir / "b");
        fs::create_directories(dir / "a");
        fs::create_directories(dir / "b");
        for (const auto& [link, holds] : c.links) {
            fs::create_directories((dir / link).parent_path());
            fs::create_symlink(holds, dir / link);
        }
        const core::SaveLock first(dir / "a/data/historique.json");
        bool busy = false;
        EXPECT_EQ(lock_error(dir / c.second, &busy), (dir / c.second).string() + ": another running game uses this save");
        EXPECT_TRUE(busy);
    }
}

TEST(SaveLock, AFolderThatCannotBeLockedRefusesTheGame) {
    support::ScratchDir dir;
    const fs::path save = dir / "gone/data/historique.json";
    bool busy = true;
    EXPECT_EQ(lock_error(save, &busy),
              save.string() + ": cannot lock the folder " + (dir / "gone").string() + ": No such file or directory");
    EXPECT_FALSE(busy);
}

TEST(SaveLock, AnUnreadableFolderRefusesTheGameForLackOfPermission) {
    if (support::running_as_root()) GTEST_SKIP() << "root opens any folder";
    support::ScratchDir dir;
    fs::create_directories(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::owner_write | fs::perms::owner_exec);
    const fs::path save = dir / "locked/data/historique.json";
    EXPECT_EQ(lock_error(save),
              save.string() + ": cannot lock the folder " + (dir / "locked").string() + ": Permission denied");
}

// Taking the lock removes nothing: a start that then fails (no display, a save it cannot read)
// must leave every file as it found it.
TEST(SaveLock, TakingItRemovesNothing) {
    support::ScratchDir dir;
    const fs::path save = dir / "data/historique.json";
    write_file(save, "{}");
    write_file(dir / "data/historique.json.tmp-Ab12Cd", "half");
    {
        core::SaveLock lock(save);
    }
    EXPECT_EQ(support::entries(dir / "data"), (std::vector<std::string>{"historique.json", "historique.json.tmp-Ab12Cd"}));
}

// With the lock taken no live game writes a temporary of the save, so what matches the
// temporaries' names and is a cut write of this user's is a crash's leftover, and only that goes.
TEST(SaveLock, TakingItRemovesTheTemporariesACrashLeftAndNothingElse) {
    support::ScratchDir dir;
    const fs::path save = dir / "data/historique.json";
    write_file(save, "{}");
    write_file(dir / "outside", "keep");
    const std::vector<std::string> stale = {"historique.json.tmp", "historique.json.tmp-Ab12Cd",
                                            "historique.json.tmp-000000"};
    std::vector<std::string> kept = {
        "historique.json",          "historique.json.tmp-Ab12C", "historique.json.tmp-Ab12Cd7",
        "historique.json.tmp-Ab_2Cd", "historique.json.tmpx",     "autre.json.tmp-Ab12Cd",
        "historique.json.tmp-Dir123", "historique.json.tmp-Lnk123"};
    for (const std::string& name : stale) write_file(dir / "data" / name, "half");
    for (const std::string& name : kept) {
        if (name.ends_with("Dir123"))
            fs::create_directories(dir / "data" / name / "inside");
        else if (name.ends_with("Lnk123"))
            fs::create_symlink(dir / "outside", dir / "data" / name);
        else if (name != "historique.json")
            write_file(dir / "data" / name, "not a leftover");
    }
    // Names of the temporaries, but a user's copies of a whole farm, another user's file, or a
    // file with a second name: none is certainly a cut write of this game's.
    const std::string whole = "{\n    \"score_eco\": 100.0,\n    \"plantes\": []\n}";
    for (const std::string name : {"historique.json.tmp-MYCOPY", "historique.json.tmp-backup"}) {
        write_file(dir / "data" / name, whole);
        kept.push_back(name);
    }
    write_file(dir / "data/historique.json.tmp-Linked", "half");
    fs::create_hard_link(dir / "data/historique.json.tmp-Linked", dir / "outside-link");
    kept.push_back("historique.json.tmp-Linked");
    if (support::running_as_root()) {
        write_file(dir / "data/historique.json.tmp-Nobody", "half");
        ASSERT_EQ(::chown((dir / "data/historique.json.tmp-Nobody").c_str(), 65534, 65534), 0);
        kept.push_back("historique.json.tmp-Nobody");
    }
    {
        const core::SaveLock lock(save);
        lock.remove_stale_temporaries();
    }
    std::vector<std::string> sorted = kept;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(support::entries(dir / "data"), sorted);
    EXPECT_EQ(support::read_file(dir / "outside"), "keep");
    EXPECT_EQ(support::read_file(save), "{}");
}

TEST(SaveLock, TemporariesAreRemovedBesideTheFileALinkLeadsTo) {
    support::ScratchDir dir;
    const fs::path save = dir / "data/historique.json";
    fs::create_directories(dir / "data");
    write_file(dir / "sync/farm.json", "{}");
    fs::create_symlink("../sync/farm.json", save);
    write_file(dir / "sync/farm.json.tmp-Ab12Cd", "half");
    {
        const core::SaveLock lock(save);
        lock.remove_stale_temporaries();
    }
    EXPECT_EQ(support::entries(dir / "sync"), std::vector<std::string>{"farm.json"});
    EXPECT_TRUE(fs::is_symlink(save));
}

}  // namespace
