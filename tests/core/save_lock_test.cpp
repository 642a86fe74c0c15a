#include "tarvelune/core/save_lock.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "tests/support/another_user.hpp"
#include "tests/support/files.hpp"

namespace {

namespace fs = std::filesystem;
using support::as_nobody;
using support::HeldByNobody;
using support::NOBODY;
using support::read_file;
using support::write_file;

// A folder and a save another user can reach and write, as in a shared folder.
fs::path shared_save(const support::ScratchDir& dir) {
    fs::permissions(dir.path(), fs::perms::all);
    const fs::path save = dir / "data/historique.json";
    write_file(save, "{}");
    fs::permissions(dir / "data", fs::perms::all);
    fs::permissions(save, fs::perms::all);
    return save;
}

// What a game turned away is told when `game`, in this process, holds the save.
std::string held_here(const std::string& game) {
    return game + " (process " + std::to_string(::getpid()) + ") uses this save";
}

// The SaveLockError's message and whether it says the save is busy, or "locked".
std::string lock_error(const fs::path& save, bool* busy = nullptr) {
    try {
        core::SaveLock lock(save, "Other");
    } catch (const core::SaveLockError& e) {
        if (busy) *busy = e.busy;
        return e.what();
    }
    return "locked";
}

// flock locks belong to an open file, so a second lock in the same process is refused exactly
// as a second game's is, and told which game holds the save.
TEST(SaveLock, ASecondLockOnTheSaveIsRefusedUntilTheFirstEnds) {
    support::ScratchDir dir;
    const fs::path save = dir / "data/historique.json";
    std::optional<core::SaveLock> first(std::in_place, save, "Tarvelune");
    EXPECT_FALSE(fs::exists(dir / "data")) << "taking the lock made the save's folder";

    bool busy = false;
    EXPECT_EQ(lock_error(save, &busy), save.string() + ": " + held_here("Tarvelune"));
    EXPECT_TRUE(busy);
    write_file(save, "{}");  // the first game has saved meanwhile: still the same lock
    EXPECT_EQ(lock_error(save), save.string() + ": " + held_here("Tarvelune"));

    first.reset();
    EXPECT_EQ(lock_error(save), "locked");
    EXPECT_EQ(support::entries(dir.path()), std::vector<std::string>{"data"}) << "a lock file was left";
    EXPECT_EQ(support::entries(dir / "data"), std::vector<std::string>{"historique.json"}) << "a lock file was left";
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
        const core::SaveLock first(dir / "a/data/historique.json", "Tarvelune");
        bool busy = false;
        EXPECT_EQ(lock_error(dir / c.second, &busy), (dir / c.second).string() + ": " + held_here("Tarvelune"));
        EXPECT_TRUE(busy);
    }
}

// Each save has a lock of its own: games whose saves share a folder (the farm and Beacons
// started in one folder) play side by side.
TEST(SaveLock, SavesThatShareAFolderHaveLocksOfTheirOwn) {
    const struct {
        const char* first;
        const char* second;
    } cases[] = {
        {"data/historique.json", "beacons.json"},
        {"beacons.json", "lamps.json"},
        {"data/historique.json", "data/autre.json"},
        {"data/historique.json", "autre/historique.json"},
    };
    for (const bool folders_made : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.first) + " and " + c.second + (folders_made ? ", folders made" : ""));
            support::ScratchDir dir;
            if (folders_made) {
                write_file(dir / c.first, "{}");
                write_file(dir / c.second, "{}");
            }
            const core::SaveLock first(dir / c.first, "Tarvelune");
            EXPECT_EQ(lock_error(dir / c.second), "locked");
            EXPECT_EQ(lock_error(dir / c.first), (dir / c.first).string() + ": " + held_here("Tarvelune"));
        }
    }
}

// The lock file: this user's alone whatever the umask, holding the holder's line, beside the
// save (or, before its folder is made, in the folder it will be made in), and gone with the lock.
TEST(SaveLock, ItsFileIsTheHoldersAloneAndGoesWithIt) {
    support::ScratchDir dir;
    const fs::path save = dir / "data/historique.json";
    const mode_t umask_before = ::umask(0);
    for (const bool folder_made : {false, true}) {
        SCOPED_TRACE(folder_made ? "the save's folder made" : "no save's folder yet");
        if (folder_made) write_file(save, "{}");
        const fs::path file = folder_made ? dir / "data/.historique.json.lock" : dir / ".data-historique.json.lock";
        {
            const core::SaveLock lock(save, "Beacons");
            ASSERT_TRUE(fs::exists(file));
            EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
            EXPECT_EQ(read_file(file), std::to_string(::getpid()) + " Beacons\n");
        }
        EXPECT_FALSE(fs::exists(file));
    }
    ::umask(umask_before);
}

// A crash leaves its lock file behind, unlocked: the next game takes it over as its own.
TEST(SaveLock, ALockFileACrashLeftIsTakenOver) {
    support::ScratchDir dir;
    const fs::path save = dir / "data/historique.json";
    write_file(save, "{}");
    write_file(dir / "data/.historique.json.lock", "99999999 Old game\n");
    fs::permissions(dir / "data/.historique.json.lock", fs::perms::owner_read | fs::perms::owner_write |
                                                             fs::perms::group_read | fs::perms::others_read);
    std::optional<core::SaveLock> lock(std::in_place, save, "Tarvelune");
    EXPECT_EQ(read_file(dir / "data/.historique.json.lock"), std::to_string(::getpid()) + " Tarvelune\n");
    EXPECT_EQ(fs::status(dir / "data/.historique.json.lock").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(lock_error(save), save.string() + ": " + held_here("Tarvelune"));
    lock.reset();
    EXPECT_EQ(support::entries(dir / "data"), std::vector<std::string>{"historique.json"});
}

// What is at the lock file's name and is not one is never followed or taken for one.
TEST(SaveLock, WhatIsNotALockFileAtItsNameRefusesTheGame) {
    support::ScratchDir dir;
    const fs::path save = dir / "data/historique.json";
    write_file(save, "{}");
    write_file(dir / "elsewhere", "mine");
    const fs::path at = dir / "data/.historique.json.lock";
    fs::create_symlink(dir / "elsewhere", at);
    bool busy = true;
    EXPECT_EQ(lock_error(save, &busy), save.string() + ": cannot take the lock " + at.string() +
                                           ": it is a symbolic link, and a lock file is never followed");
    EXPECT_FALSE(busy);
    EXPECT_EQ(read_file(dir / "elsewhere"), "mine");
    fs::remove(at);
    fs::create_directory(at);
    EXPECT_EQ(lock_error(save), save.string() + ": cannot take the lock " + at.string() + ": Is a directory");
}

TEST(SaveLock, AFolderThatCannotBeLockedRefusesTheGame) {
    support::ScratchDir dir;
    const fs::path save = dir / "gone/data/historique.json";
    bool busy = true;
    EXPECT_EQ(lock_error(save, &busy),
              save.string() + ": cannot lock the folder " + (dir / "gone").string() + ": No such file or directory");
    EXPECT_FALSE(busy);
}

// A folder the game may not read or enter cannot hold its lock, nor its save.
TEST(SaveLock, AFolderTheGameMayNotReadOrEnterRefusesItForLackOfPermission) {
    if (support::running_as_root()) GTEST_SKIP() << "root opens any folder";
    support::ScratchDir dir;
    fs::create_directories(dir / "locked");
    const fs::path save = dir / "locked/data/historique.json";
    fs::permissions(dir / "locked", fs::perms::owner_write | fs::perms::owner_exec);
    EXPECT_EQ(lock_error(save),
              save.string() + ": cannot lock the folder " + (dir / "locked").string() + ": Permission denied");
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(lock_error(save), save.string() + ": cannot take the lock " + (dir / "locked").string() +
                                    "/.data-historique.json.lock: Permission denied");
}

// Where no file can be made, no save of the game can land either: the lock is left out, and
// nothing is made.
TEST(SaveLock, AReadOnlyFolderIsPlayedWithoutALock) {
    if (support::running_as_root()) GTEST_SKIP() << "root writes into read-only folders";
    support::ScratchDir dir;
    const fs::path save = dir / "shelf/data/historique.json";
    write_file(save, "{}");
    fs::permissions(dir / "shelf/data", fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(dir / "shelf", fs::perms::owner_read | fs::perms::owner_exec);
    {
        const core::SaveLock lock(save, "Tarvelune");
        EXPECT_EQ(lock_error(save), "locked");
    }
    EXPECT_EQ(support::entries(dir / "shelf/data"), std::vector<std::string>{"historique.json"});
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

// Root ignores permissions, so the tests with a second user run as root and give the other part
// to the user nobody.

// The player's lock file is theirs alone: another user can neither open it to lock the save nor
// read which game holds it, and is told whose game does. A game of another user's is named
// with its user; a lock file such a game's crash left is said as theirs, with what to do.
TEST(SaveLockOfAnotherUser, IsNeitherTakenNorHiddenAndItsUserIsNamed) {
    if (!support::running_as_root()) GTEST_SKIP() << "needs a second user: runs as root";
    support::ScratchDir dir;
    const fs::path save = shared_save(dir);
    const fs::path file = dir / "data/.historique.json.lock";
    {
        const core::SaveLock mine(save, "Tarvelune");
        EXPECT_EQ(as_nobody([&] { return ::open(file.c_str(), O_RDONLY) < 0 && errno == EACCES ? "refused" : "opened"; }),
                  "refused");
        EXPECT_EQ(as_nobody([&] { return lock_error(save); }),
                  save.string() + ": a game of user root (process " + std::to_string(::getpid()) + ") uses this save");
    }
    {
        const HeldByNobody theirs([&](const std::function<void()>& until_released) {
            const core::SaveLock lock(save, "Tarvelune");
            until_released();
        });
        ASSERT_TRUE(theirs.ready());
        bool busy = false;
        EXPECT_EQ(lock_error(save, &busy),
                  save.string() + ": Tarvelune of user nobody (process " + std::to_string(theirs.pid()) + ") uses this save");
        EXPECT_TRUE(busy);
    }
    EXPECT_FALSE(fs::exists(file));

    write_file(file, "1 Old game\n");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(as_nobody([&] { return lock_error(save); }),
              save.string() + ": its lock file " + file.string() +
                  " belongs to user root, and no game holds it: remove it, then start again");
    ASSERT_EQ(::chown(file.c_str(), NOBODY, NOBODY), 0);
    {
        const core::SaveLock taken_over(save, "Tarvelune");
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 0u) << "the holder's lock file is not its own";
    }
}

// Reading the folder is not enough to keep the player out: another user who locks the folders
// (as the lock once was) and cannot make or open a lock file in them changes nothing.
TEST(SaveLockOfAnotherUser, ReadingTheFolderIsNotEnoughToLockThePlayerOut) {
    if (!support::running_as_root()) GTEST_SKIP() << "needs a second user: runs as root";
    support::ScratchDir dir;
    const fs::path save = dir / "data/historique.json";
    write_file(save, "{}");
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    const HeldByNobody reader([&](const std::function<void()>& until_released) {
        // Each descriptor stays open, and its lock held, until the child ends.
        for (const fs::path& folder : {dir.path(), dir / "data"}) {
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
            if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) return;
        }
        for (const char* name : {"data/.historique.json.lock", ".data-historique.json.lock"})
            if (::open((dir / name).c_str(), O_RDWR | O_CREAT, 0644) >= 0) return;
        until_released();
    });
    ASSERT_TRUE(reader.ready());
    EXPECT_EQ(lock_error(save), "locked");
}

}  // namespace
