#include "tarvelune/core/save_lock.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

// With the lock taken no live game writes a temporary of the save, so what matches the
// temporaries' names is a crash's leftover, and only that goes.
TEST(SaveLock, TakingItRemovesTheTemporariesACrashLeftAndNothingElse) {
    support::ScratchDir dir;
    const fs::path save = dir / "data/historique.json";
    write_file(save, "{}");
    write_file(dir / "outside", "keep");
    const std::vector<std::string> stale = {"historique.json.tmp", "historique.json.tmp-Ab12Cd",
                                            "historique.json.tmp-000000"};
    const std::vector<std::string> kept = {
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
    {
        core::SaveLock lock(save);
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
        core::SaveLock lock(save);
    }
    EXPECT_EQ(support::entries(dir / "sync"), std::vector<std::string>{"farm.json"});
    EXPECT_TRUE(fs::is_symlink(save));
}

}  // namespace
