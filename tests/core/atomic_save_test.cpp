/*
 * Saves farms to scratch folders while something goes wrong, and checks what is left on disk and
 * what the error says. A save writes a temporary file beside its target, flushes it, renames it
 * into place and then flushes the folder; faults and hooks set through write_options strike at a
 * chosen step. The later tests change the file between load and save, so that the farm goes to a
 * conflicting copy, or lead the save through symbolic links. Most end by listing the folder, since
 * a stray temporary file is as much a failure as lost content.
 */
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/internal/atomic_file.hpp"
#include "core/internal/conflict_copy.hpp"
#include "tarvelune/core/farming.hpp"
#include "core/internal/save_manager_access.hpp"
#include "tarvelune/core/persistence.hpp"
#include "tarvelune/core/plant_codec.hpp"
#include "tests/support/another_user.hpp"
#include "tests/support/files.hpp"

namespace {

namespace fs = std::filesystem;
using core::internal::WriteStep;
using support::read_file;
using support::write_file;

// Differs from what farm_with gives, in score and in plants, so a save that got through cannot be
// mistaken for the old file. One test also looks for its "12.5" to change the content without
// changing the size.
const std::string OLD = "{\n    \"score_eco\": 12.5,\n    \"plantes\": []\n}";

// A farm to save, its plants laid out in rows of 12: number 11 goes to (11, 0) and number 12 to
// (0, 1). The score comes first and the plants second, which is why tests read entry [1] after a
// load. More plants make a longer file.
core::Mapping farm_with(int plants) {
    core::Mapping data;
    data.emplace_back("score_eco", core::json::Value(100.0));
    std::vector<core::Plante> plantes;
    for (int i = 0; i < plants; ++i) plantes.emplace_back(core::GridPos{i % 12, i / 12});
    data.emplace_back("plantes", std::move(plantes));
    return data;
}

// `expected` with "{tmp:P}" standing for any temporary name of the file P, as a regex.
std::regex message_pattern(const std::string& expected) {
    // Matches the characters that mean something in a regex. The paths and messages are full of
    // dots and brackets, which must match only themselves.
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    static const std::regex placeholder(R"(\{tmp:([^}]*)\})");
    std::string pattern;
    std::sregex_iterator it(expected.begin(), expected.end(), placeholder), end;
    // Where the text not yet turned into a pattern begins.
    std::size_t done = 0;
    // Puts a backslash before each special character; "$&" in the replacement stands for the
    // character matched.
    const auto literal = [&](const std::string& text) { return std::regex_replace(text, special, R"(\$&)"); };
    for (; it != end; ++it) {
        pattern += literal(expected.substr(done, std::size_t(it->position()) - done));
        // The random ending is six letters or digits, so "{tmp:/d/f.json}" becomes
        // "/d/f\.json\.tmp-[A-Za-z0-9]{6}".
        pattern += literal((*it)[1].str()) + R"(\.tmp-[A-Za-z0-9]{6})";
        done = std::size_t(it->position() + it->length());
    }
    // Adds what follows the last placeholder, or the whole text when there was none.
    return std::regex(pattern + literal(expected.substr(done)));
}

// Starts each test with an old save already on disk, so that "kept" and "replaced" can be told
// apart.
class AtomicSave : public testing::Test {
protected:
    void SetUp() override { write_file(path, OLD); }

    // Saves, expecting the failure `cause` (after the save's own name), with "{tmp:P}" for the
    // temporary of P.
    void expect_refused_save(core::SaveManager& manager, const std::string& cause) {
        try {
            // No load comes first, so the manager has to cope with a file it never read. Reaching
            // the next line means nothing was thrown.
            manager.save(farm_with(50));
            ADD_FAILURE() << "saved";
        } catch (const core::SaveNotDurable& e) {
            // Handlers are tried in order. This one comes before the general SaveError, so a save
            // that did land is reported as such and not compared with the expected message.
            ADD_FAILURE() << "saved, but not durably: " << e.what();
        } catch (const core::SaveError& e) {
            const std::string expected = manager.filepath.string() + ": " + cause;
            // The whole message has to match, not just a part, so extra words before or after the
            // cause also fail.
            EXPECT_TRUE(std::regex_match(e.what(), message_pattern(expected)))
                << "   said: " << e.what() << "\nexpected: " << expected;
        }
    }

    // Declared before `path`, which is built from it, and destroyed after it.
    support::ScratchDir dir;
    fs::path path = dir / "data/historique.json";
    std::string p = path.string();
};

TEST_F(AtomicSave, AFailureAtAnyStepBeforeTheRenameKeepsTheOldFileWholeAndNamesWhatFailed) {
    // Each step up to and including the rename fails once, the write three times with different
    // settings. The endings are the C library's texts for the error codes, so ENOSPC must come out
    // as "No space left on device".
    const struct {
        core::internal::WriteFault fault;
        std::string cause;
    } cases[] = {
        {{WriteStep::create_temporary, EACCES}, "cannot create the temporary file {tmp:" + p + "}: Permission denied"},
        {{WriteStep::write, ENOSPC, 0}, "cannot write the temporary file {tmp:" + p + "}: No space left on device"},
        {{WriteStep::write, ENOSPC, 100}, "cannot write the temporary file {tmp:" + p + "}: No space left on device"},
        {{WriteStep::write, EIO, 1000000}, "cannot write the temporary file {tmp:" + p + "}: Input/output error"},
        {{WriteStep::sync_file, EIO}, "cannot flush the temporary file {tmp:" + p + "} to disk: Input/output error"},
        {{WriteStep::close, EDQUOT}, "cannot close the temporary file {tmp:" + p + "}: Disk quota exceeded"},
        {{WriteStep::rename, EXDEV}, "cannot rename {tmp:" + p + "} to " + p + ": Invalid cross-device link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        core::SaveManager manager(path);
        // A new manager in each round, with the fault set before its first save, so no failure
        // carries over to the next case.
        core::internal::write_options(manager).fault = c.fault;
        expect_refused_save(manager, c.cause);
        EXPECT_EQ(read_file(path), OLD);
        // The save is the only entry left: a temporary file that was already made must have been
        // removed by the failed save.
        EXPECT_EQ(support::entries(path.parent_path()), std::vector<std::string>{"historique.json"});
    }
}

// The rename has happened: the line says the farm is written, and the save counts as made.
TEST_F(AtomicSave, AFailedDirectorySyncSaysTheNewFileIsInPlaceButMayNotSurviveAPowerCut) {
    core::SaveManager manager(path);
    core::internal::write_options(manager).fault = core::internal::WriteFault{WriteStep::sync_directory, EIO};
    try {
        manager.save(farm_with(50));
        ADD_FAILURE() << "no failure said";
    } catch (const core::SaveNotDurable& e) {
        // The path stands twice: once as the prefix every save error has, once as the subject of
        // the sentence.
        EXPECT_EQ(e.what(), p + ": " + p + " is written, but flushing its folder " + path.parent_path().string() +
                                " to disk failed (Input/output error): it may not survive a power cut");
    }
    // With the fault gone, the same farm is saved again. Equal bytes show that the file was
    // already complete after the failed flush, and the lack of an exception shows the manager
    // takes that file for its own.
    core::internal::write_options(manager).fault.reset();
    const std::string written = read_file(path);
    manager.save(farm_with(50));
    EXPECT_EQ(written, read_file(path));
    EXPECT_EQ(support::entries(path.parent_path()), std::vector<std::string>{"historique.json"});
}

TEST_F(AtomicSave, RealFailuresKeepWhatIsOnDiskAndNameThePathThatFailed) {
    write_file(dir / "plain", "x");
    // A folder that is not empty stands where the save should go, so a rename cannot replace it.
    fs::create_directories(dir / "taken/historique.json/inside");
    fs::create_directories(dir / "dangling");
    // The target is read from the link's own folder, so this leads to "nowhere" in the scratch
    // folder, which must not be created.
    fs::create_directory_symlink("../nowhere", dir / "dangling/data");
    fs::create_directories(dir / "looping/data");
    // The link names itself, so following it would never end without a limit on the number of
    // steps.
    fs::create_symlink("historique.json", dir / "looping/data/historique.json");
    fs::create_directories(dir / "far/data");
    // Leads to "missing/farm.json" in the scratch folder. The expected message keeps the "../.."
    // of the link, because its text is joined to its folder without being simplified.
    fs::create_symlink("../../missing/farm.json", dir / "far/data/historique.json");
    const std::string d = dir.path().string();
    const struct {
        const char* name;
        std::string save;
        std::string cause;
    } cases[] = {
        {"a parent that is a plain file", d + "/plain/data/historique.json",
         "cannot create directory " + d + "/plain/data: Not a directory"},
        {"a directory where the save goes", d + "/taken/historique.json",
         "cannot rename {tmp:" + d + "/taken/historique.json} to " + d + "/taken/historique.json: Is a directory"},
        {"data, a link to a missing place", d + "/dangling/data/historique.json",
         "cannot create directory " + d + "/dangling/data: " + d +
             "/dangling/data is a symbolic link to ../nowhere, which does not exist"},
        {"a link to itself", d + "/looping/data/historique.json",
         "cannot follow the links from " + d + "/looping/data/historique.json: more than 40 in a row (a loop?)"},
        {"a link into a missing folder", d + "/far/data/historique.json",
         "cannot create the temporary file {tmp:" + d + "/far/data/../../missing/farm.json}: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        core::SaveManager manager(c.save);
        expect_refused_save(manager, c.cause);
    }
    // What follows shows that the refusals changed nothing: the plain file and the occupied folder
    // are as they were, and no missing folder was made on the way.
    EXPECT_EQ(read_file(dir / "plain"), "x");
    EXPECT_EQ(support::entries(dir / "taken/historique.json"), std::vector<std::string>{"inside"});
    EXPECT_EQ(support::entries(dir / "taken"), std::vector<std::string>{"historique.json"});
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_EQ(support::entries(dir / "looping/data"), std::vector<std::string>{"historique.json"});
}

TEST_F(AtomicSave, AReadOnlyDirectoryKeepsTheOldFileWholeAndNamesTheTemporary) {
    // Root is not held back by permission bits, so the save would succeed and the test would fail
    // for no good reason.
    if (support::running_as_root()) GTEST_SKIP() << "root writes into read-only directories";
    core::SaveManager manager(path);
    // The folder can still be read and entered, but no entry can be added to it, so the first step
    // of the save fails.
    fs::permissions(path.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    expect_refused_save(manager, "cannot create the temporary file {tmp:" + p + "}: Permission denied");
    // Gives the rights back at once, so the folder can be changed and cleared again.
    fs::permissions(path.parent_path(), fs::perms::owner_all);
    EXPECT_EQ(read_file(path), OLD);
    EXPECT_EQ(support::entries(path.parent_path()), std::vector<std::string>{"historique.json"});
}

// Another writer's temporary file, whatever its name, is neither written through, nor renamed
// into place, nor removed by a save.
TEST_F(AtomicSave, ASaveLeavesFilesItDidNotCreateAlone) {
    write_file(dir / "elsewhere", "keep");
    // Larger than the save about to be made. Reusing this file without emptying it would leave x's
    // at the end, which the check for a final brace would notice.
    write_file(dir / "data/historique.json.tmp", std::string(100000, 'x'));
    write_file(dir / "data/historique.json.tmp-Ab12Cd", "another game's half save");
    // Has the form of a save's own temporary names but leads to another file. Writing through it
    // would destroy "keep".
    fs::create_symlink(dir / "elsewhere", dir / "data/historique.json.tmp-Zz99Zz");
    core::SaveManager manager(path);
    manager.save(farm_with(1));
    const std::string one_plant = read_file(path);
    EXPECT_EQ(one_plant.back(), '}');
    EXPECT_EQ(read_file(dir / "elsewhere"), "keep");
    EXPECT_EQ(read_file(dir / "data/historique.json.tmp"), std::string(100000, 'x'));
    EXPECT_EQ(read_file(dir / "data/historique.json.tmp-Ab12Cd"), "another game's half save");
    EXPECT_EQ(support::entries(path.parent_path()),
              (std::vector<std::string>{"historique.json", "historique.json.tmp", "historique.json.tmp-Ab12Cd",
                                        "historique.json.tmp-Zz99Zz"}));
}

// Several writers at once (threads here; processes alike): each save lands whole or is
// replaced by another whole one, and none fails for another's sake.
TEST_F(AtomicSave, WritersAtTheSameTimeEachWriteTheirOwnTemporary) {
    constexpr int WRITERS = 8;
    constexpr int SAVES = 25;
    core::internal::AtomicWriteOptions no_sync;
    no_sync.sync = false;  // what is tested is the naming, not the disk
    // Each writer has its own letter and length: writer 3 writes 20003 times 'd'. A file mixed
    // from two writers, or cut short, equals none of them.
    const auto content_of = [](int writer) { return std::string(20000 + writer, char('a' + writer)); };
    // One slot for each thread, made before they start, so they can write to it without a lock.
    std::vector<std::string> failures(WRITERS);
    {
        // The block around this matters: leaving it destroys the jthreads, which joins them, so
        // all saves are over before the results are read.
        std::vector<std::jthread> writers;
        for (int w = 0; w < WRITERS; ++w) {
            // The writer's number is captured by value, since the loop goes on changing `w` while
            // the threads run.
            writers.emplace_back([&, w] {
                try {
                    for (int i = 0; i < SAVES; ++i) core::internal::write_file_atomically(path, content_of(w), no_sync);
                } catch (const std::exception& e) {
                    // An exception leaving a thread would end the whole program, so its text is
                    // kept and checked afterwards.
                    failures[std::size_t(w)] = e.what();
                }
            });
        }
    }
    for (const std::string& failure : failures) EXPECT_EQ(failure, "");
    const std::string last = read_file(path);
    // The next line reads the first character, so an empty file has to stop the test here.
    ASSERT_FALSE(last.empty());
    // The first letter tells who wrote last, and the whole file must be that writer's: 'd' means
    // writer 3 and 20003 letters.
    EXPECT_EQ(last, content_of(last[0] - 'a'));
    EXPECT_EQ(support::entries(path.parent_path()), std::vector<std::string>{"historique.json"});
}

TEST_F(AtomicSave, TheNewFileKeepsTheOldOnesPermissions) {
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    core::SaveManager manager(path);
    manager.save(farm_with(3));
    // The new content arrives in a new file, which would have its own permissions if the save did
    // not copy the old ones. Otherwise a private save would become readable to others.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// A save that is a link (into a synced folder, say) is saved through it: the file at the end
// of the chain is replaced, the temporary file goes beside that file, and every link stays.
TEST(SaveThroughLinks, TheEndOfTheChainIsReplacedAndTheLinksStay) {
    support::ScratchDir dir;
    const fs::path save = dir / "data/historique.json";
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // (link, what it holds), under dir
        std::string target;                                     // the file really written
        bool exists;                                            // before the save
    } cases[] = {
        {"a relative link", {{"data/historique.json", "../sync/farm.json"}}, "sync/farm.json", true},
        {"an absolute link", {{"data/historique.json", (dir / "sync/farm.json").string()}}, "sync/farm.json", true},
        {"a chain, each relative to its own folder",
         {{"data/historique.json", "../a/one"}, {"a/one", (dir / "b/two").string()}, {"b/two", "three.json"}},
         "b/three.json", true},
        {"a dangling link: its target is created", {{"data/historique.json", "../sync/new.json"}}, "sync/new.json", false},
        {"data, a link to a folder", {{"data", "real"}}, "real/historique.json", true},
        {"data, a link, and a link in it",
         {{"data", "real"}, {"real/historique.json", "../sync/farm.json"}}, "sync/farm.json", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one scratch folder, so it is cleared for each. remove_all on a link
        // removes the link and not what it leads to.
        for (const char* part : {"data", "sync", "a", "b", "real"}) fs::remove_all(dir / part);
        for (const char* part : {"sync", "a", "b", "real"}) fs::create_directories(dir / part);
        // Where "data" is itself a link, a folder of that name would be in its way.
        if (c.links[0].first != "data") fs::create_directories(dir / "data");
        for (const auto& [link, holds] : c.links) fs::create_symlink(holds, dir / link);
        if (c.exists) {
            write_file(dir / c.target, OLD);
            // An unusual mode on the target, so it shows below whether the permissions come from
            // the file at the end of the chain.
            fs::permissions(dir / c.target, fs::perms::owner_read | fs::perms::owner_write);
        }

        core::SaveManager manager(save);
        manager.save(farm_with(2));
        const std::string saved = read_file(dir / c.target);
        EXPECT_NE(saved, OLD);
        EXPECT_EQ(saved.back(), '}');
        for (const auto& [link, holds] : c.links) {
            // A rename onto the link's own path would have replaced it with a plain file, leaving
            // the real target with its old content.
            EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
            EXPECT_EQ(fs::read_symlink(dir / link), holds) << link;
        }
        if (c.exists) {
            EXPECT_EQ(fs::status(dir / c.target).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write);
        }
        // The temporary file goes beside the real target, so that is the folder to search for
        // leftovers.
        for (const std::string& name : support::entries((dir / c.target).parent_path()))
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
        // Loading by the original path must reach the same file through the same links.
        EXPECT_EQ(std::any_cast<const core::PlantList&>(manager.load({})[1].second).size(), 2u);
    }
}

}  // namespace

namespace {

// Another program's hand on the save file between the game's load and its save.
struct OtherProgram {
    const char* name;
    bool file_there_at_load;                   ///< the game read a file, or found none
    std::function<void(const fs::path&)> act;  ///< on the save file, after the load
    bool conflict;                             ///< the save must leave the file alone
};

// Another valid farm, with a score neither OLD nor farm_with has, so its content shows whose file
// is there.
const std::string THEIRS = "{\n    \"score_eco\": 7.0,\n    \"plantes\": []\n}";

TEST(SaveAfterAnotherProgram, AChangedFileIsKeptAndTheFarmGoesBesideIt) {
    // Only a change of content counts as a conflict. A removed file holds nothing to protect and
    // is written anew, and a change of permissions leaves the content as it was read.
    const OtherProgram cases[] = {
        {"renamed in", true,
         [](const fs::path& p) {
             // Written under another name and moved over the save, so the path now leads to a
             // different file.
             write_file(p.string() + ".theirs", THEIRS);
             fs::rename(p.string() + ".theirs", p);
         },
         true},
        {"written in place, same size", true,
         [](const fs::path& p) {
             std::string same = read_file(p);
             same.replace(same.find("12.5"), 4, "13.5");
             // "r+" opens the existing file without emptying it, so it stays the same file with
             // the same size. Only the digit and the time of writing differ, and the save still
             // has to notice.
             std::FILE* f = std::fopen(p.c_str(), "r+");
             std::fputs(same.c_str(), f);
             std::fclose(f);
         },
         true},
        {"appeared where none was read", false, [](const fs::path& p) { write_file(p, THEIRS); }, true},
        {"removed", true, [](const fs::path& p) { fs::remove(p); }, false},
        {"metadata only", true, [](const fs::path& p) { fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write); },
         false},
        {"untouched", true, [](const fs::path&) {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        support::ScratchDir dir;
        const fs::path path = dir / "data/historique.json";
        if (c.file_there_at_load) {
            write_file(path, OLD);
            // Saved by the last session, as a save file is: a write now is a later one.
            fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(24));
        }
        core::SaveManager manager(path);
        core::internal::write_options(manager).sync = false;
        // Tells the manager what is on disk now. The save later compares against this, also when
        // it found no file.
        manager.load({});
        c.act(path);
        const std::string before = fs::exists(path) ? read_file(path) : "";
        try {
            manager.save(farm_with(1));
            // Reached when the save went through, which is right only in the cases marked as no
            // conflict.
            EXPECT_FALSE(c.conflict) << "written over the other program's file";
        } catch (const core::SaveConflict& e) {
            EXPECT_TRUE(c.conflict) << e.what();
            EXPECT_EQ(read_file(path), before);
            // Stops here if there is no copy, since the next line dereferences the optional.
            ASSERT_TRUE(manager.conflict_copy());
            EXPECT_EQ(*manager.conflict_copy(), e.copy);
            EXPECT_TRUE(std::regex_match(
                e.copy.filename().string(),
                std::regex(R"(historique \(conflicting copy \d{4}-\d\d-\d\d \d{6}\)\.json)")))
                << e.copy;
            EXPECT_EQ(e.what(), path.string() + ": " + path.string() +
                                    " was changed by another program while the game ran, so it is left as it is; "
                                    "this save is written beside it in " + e.copy.string());
            EXPECT_EQ(read_file(e.copy).back(), '}');
            // Later saves keep to the copy, never to the changed file, and need no new name.
            manager.save(farm_with(2));
            EXPECT_EQ(read_file(path), before);
            // A fresh manager reads the copy, so what counts is the file on disk and not what the
            // first manager remembers.
            EXPECT_EQ(std::any_cast<const core::PlantList&>(core::SaveManager(e.copy).load({})[1].second).size(), 2u);
            // The changed file and one copy: the second save has reused the copy's name.
            EXPECT_EQ(support::entries(path.parent_path()).size(), 2u);
        }
        // Without a conflict the farm must be in the save itself, holding the single plant of the
        // first save.
        if (!c.conflict) {
            EXPECT_EQ(std::any_cast<const core::PlantList&>(manager.load({})[1].second).size(), 1u);
        }
    }
}

// The copy is made, but its folder is not confirmed on disk: the line says both, and the next
// save still goes to the copy, never to the changed file.
TEST(SaveAfterAnotherProgram, ACopyWhoseFolderIsNotConfirmedOnDiskIsStillWhereLaterSavesGo) {
    support::ScratchDir dir;
    const fs::path path = dir / "data/historique.json";
    write_file(path, OLD);
    core::SaveManager manager(path);
    manager.load({});
    write_file(path.string() + ".theirs", THEIRS);
    fs::rename(path.string() + ".theirs", path);
    // The save itself is not touched in a conflict, so the fault strikes when the folder is
    // flushed after writing the copy.
    core::internal::write_options(manager).fault = core::internal::WriteFault{WriteStep::sync_directory, EIO};
    try {
        manager.save(farm_with(1));
        ADD_FAILURE() << "no conflict said";
    } catch (const core::SaveConflict& e) {
        // A conflict is still what is thrown, with the doubt about the disk added to its message.
        // A plain "not durable" error would hide where the farm went.
        EXPECT_NE(std::string(e.what()).find("may not survive a power cut"), std::string::npos) << e.what();
    }
    core::internal::write_options(manager).fault.reset();
    manager.save(farm_with(2));
    EXPECT_EQ(read_file(path), THEIRS);
    // The copy's place must have been remembered although its first save ended in an error;
    // otherwise this second farm would have gone to yet another file.
    ASSERT_TRUE(manager.conflict_copy());
    EXPECT_EQ(std::any_cast<const core::PlantList&>(core::SaveManager(*manager.conflict_copy()).load({})[1].second).size(),
              2u);
}

// The game's own saves, one after the other, are no other program's.
TEST(SaveAfterAnotherProgram, TheGamesOwnSavesFollowEachOther) {
    support::ScratchDir dir;
    const fs::path path = dir / "data/historique.json";
    core::SaveManager manager(path);
    // No file exists yet. Each save changes what is on disk, so the manager must take note of its
    // own result, or the second save would look like a conflict.
    manager.load({});
    for (int plants = 1; plants <= 5; ++plants) manager.save(farm_with(plants));
    EXPECT_FALSE(manager.conflict_copy());
    EXPECT_EQ(support::entries(path.parent_path()), std::vector<std::string>{"historique.json"});
}

// `data` turned into a link to another folder in the middle of a save: the save ends in the
// folder it began in, whole, and nothing of it lands in the other one.
TEST(SaveThroughLinks, ALinkChangedDuringASaveDoesNotSplitIt) {
    support::ScratchDir dir;
    fs::create_directories(dir / "first");
    fs::create_directories(dir / "second");
    fs::create_directory_symlink("first", dir / "data");
    core::SaveManager manager(dir / "data/historique.json");
    // All these steps come after the temporary file was made in "first". Looking the path up again
    // at one of them would lead to "second", where that file does not exist.
    for (const WriteStep step : {WriteStep::write, WriteStep::close, WriteStep::rename, WriteStep::sync_directory}) {
        SCOPED_TRACE(int(step));
        // The previous round left the link on "second". Removing it does not touch the folder
        // behind it.
        fs::remove(dir / "data");
        fs::create_directory_symlink("first", dir / "data");
        fs::remove_all(dir / "first/historique.json");
        // The hook is called ahead of the steps of the save and moves the link just before the
        // chosen one. `step` is captured by value, as the manager keeps the hook beyond this
        // round.
        core::internal::write_options(manager).before_step = [&, step](WriteStep now) {
            if (now != step) return;
            fs::remove(dir / "data");
            fs::create_directory_symlink("second", dir / "data");
        };
        manager.save(farm_with(3));
        EXPECT_EQ(support::entries(dir / "first"), std::vector<std::string>{"historique.json"});
        // Not even a temporary file may appear in the other folder.
        EXPECT_EQ(support::entries(dir / "second"), std::vector<std::string>{});
    }
}

// The load refuses a file beyond its limit, so the save never writes one: the file keeps the
// last farm that fits.
TEST(SaveLimit, ASaveBeyondTheLoadsLimitIsRefusedAndTheFileKeepsTheLastFarmThatFits) {
    support::ScratchDir dir;
    const fs::path path = dir / "data/historique.json";
    core::SaveManager manager(path);
    manager.save(farm_with(3));
    // Ten bytes to spare are fewer than one more plant needs, so three plants fit and four do not.
    const std::uint64_t limit = fs::file_size(path) + 10;
    manager.max_file_size = limit;
    const std::string fits = read_file(path);
    try {
        manager.save(farm_with(4));
        ADD_FAILURE() << "saved beyond the limit";
    } catch (const core::SaveError& e) {
        // The size that was refused is matched as any number, while the limit must be the exact
        // one set above.
        EXPECT_TRUE(std::regex_match(e.what(), std::regex(path.string() +
                                                          R"(: cannot save: the save would take \d+ bytes, more than the )"
                                                          R"(limit of )" + std::to_string(limit) +
                                                          R"( bytes a save file may have to be read again; the file )"
                                                          R"(keeps what was saved last)")))
            << e.what();
    }
    EXPECT_EQ(read_file(path), fits);
    // A refused save must leave a file that this manager, with the same limit, still accepts.
    EXPECT_NO_THROW(manager.load({}));
    EXPECT_EQ(core::SaveManager().max_file_size, core::MAX_SAVE_FILE_SIZE);
}

}  // namespace

namespace {

using support::NOBODY;

// Valid JSON but no farm. It stands for a private file that a planted link tries to have
// overwritten.
const std::string MINE = "{\"notes\": \"mine, not a farm\"}";

// Who made a link, and where, and whether a save follows it: the rule careful tools keep, that
// a link is followed only when nobody but its own user (or root) could have put it there.
struct Planted {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  ///< (link, what it holds), under the scratch folder
    const char* nobodys_link;                                ///< the link made by the user nobody
    const char* folder;                                      ///< the folder that link is in
    fs::perms folder_mode;
    bool folder_nobodys;                                     ///< that folder belongs to nobody
    const char* refusal;                                     ///< the end of the line, or "" when followed
};

// A link another user planted in a folder others may write, or in their own folder, is not
// followed: the save is refused in one line and the file it leads to (any JSON file of the
// player's) is left as it is. Links only the player or root could have made are followed.
TEST(SaveThroughLinks, ALinkAnotherUserPlantedIsNotFollowed) {
    // Giving a link to another user takes root's rights.
    if (!support::running_as_root()) GTEST_SKIP() << "needs a second user: runs as root";
    constexpr fs::perms OPEN = fs::perms::all;
    // The sticky bit stops users from removing each other's files, as in a shared temporary
    // folder, but they can still add a link of their own, so it does not make the folder
    // acceptable.
    constexpr fs::perms STICKY = fs::perms::all | fs::perms::sticky_bit;
    // Mode 755: only the owner can add entries, so what counts is who the owner is.
    constexpr fs::perms OWN = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec;
    const Planted cases[] = {
        {"the save, in a folder anyone may write", {{"data/historique.json", "../private/notes.json"}},
         "data/historique.json", "data", OPEN, false, "its folder {d}/data may be written by other users"},
        {"the save, in a sticky folder anyone may write", {{"data/historique.json", "../private/notes.json"}},
         "data/historique.json", "data", STICKY, false, "its folder {d}/data may be written by other users"},
        {"the save, in that user's own folder", {{"data/historique.json", "../private/notes.json"}},
         "data/historique.json", "data", OWN, true, "its folder {d}/data belongs to user nobody"},
        {"data, in a folder anyone may write", {{"data", "private"}}, "data", ".", OPEN, false,
         "its folder {d} may be written by other users"},
        {"a link further down the chain", {{"data/historique.json", "../shared/farm.json"}, {"shared/farm.json", "../private/notes.json"}},
         "shared/farm.json", "shared", OPEN, false, "its folder {d}/data/../shared may be written by other users"},
        {"the save, in a folder only root may write", {{"data/historique.json", "../private/notes.json"}},
         "data/historique.json", "data", OWN, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        support::ScratchDir dir;
        const std::string d = dir.path().string();
        fs::create_directories(dir / "data");
        fs::create_directories(dir / "shared");
        write_file(dir / "private/notes.json", MINE);
        // When "data" itself is the planted link, the save's path ends here and not at notes.json,
        // so both files hold the same text.
        write_file(dir / "private/historique.json", MINE);
        if (c.links[0].first == "data") fs::remove(dir / "data");
        for (const auto& [link, holds] : c.links) fs::create_symlink(holds, dir / link);
        // lchown changes the owner of the link itself; chown would follow it to the private file.
        ASSERT_EQ(::lchown((dir / c.nobodys_link).c_str(), NOBODY, NOBODY), 0);
        // The folder's mode is set only now, after the links have been made in it.
        const fs::path folder = std::string(c.folder) == "." ? dir.path() : dir / c.folder;
        fs::permissions(folder, c.folder_mode);
        if (c.folder_nobodys) {
            ASSERT_EQ(::chown(folder.c_str(), NOBODY, NOBODY), 0);
        }

        const fs::path save = dir / "data/historique.json";
        core::SaveManager manager(save);
        core::internal::write_options(manager).sync = false;
        const std::string refusal = std::regex_replace(c.refusal, std::regex(R"(\{d\})"), d);
        // The message shows the path as the chain was followed: the folder of the first link
        // joined to the text it holds, with the ".." left in.
        const fs::path shown = std::string(c.nobodys_link) == "shared/farm.json" ? dir / "data/../shared/farm.json"
                                                                                 : dir / c.nobodys_link;
        try {
            manager.save(farm_with(1));
            // Getting here means the link was followed, which is right only for the case without a
            // refusal.
            EXPECT_EQ(refusal, "") << "followed";
        } catch (const core::SaveError& e) {
            // The case marked as followed would fail here too if it were refused, as its expected
            // line ends after "and".
            EXPECT_EQ(e.what(), save.string() + ": not following the symbolic link " + shown.string() +
                                    ": it belongs to user nobody, and " + refusal);
        }
        // The file the chain really ends at, to check that it was left alone or, when followed,
        // written.
        const fs::path reached = std::string(c.nobodys_link) == "data" ? dir / "private/historique.json" : dir / "private/notes.json";
        if (!refusal.empty()) {
            EXPECT_EQ(read_file(reached), MINE) << "written through the link";
            EXPECT_EQ(support::entries(dir / "private"), (std::vector<std::string>{"historique.json", "notes.json"}));
            // Nor is a folder made through it, however deep the save.
            if (std::string(c.nobodys_link) == "data") {
                core::SaveManager deeper(dir / "data/sub/historique.json");
                EXPECT_THROW(deeper.save(farm_with(1)), core::SaveError);
                EXPECT_FALSE(fs::exists(dir / "private/sub"));
            }
        } else {
            EXPECT_EQ(read_file(reached).back(), '}');
        }
        // Refused or followed, the links themselves must still hold what they held.
        for (const auto& [link, holds] : c.links) EXPECT_EQ(fs::read_symlink(dir / link), holds) << link;
    }
}

// A conflicting copy is the game's own file beside the save, never a way elsewhere: a link put
// in its place (by anyone) is another file, left alone, and the farm goes to a new copy beside
// the save, named after the save as the first one was.
TEST(SaveAfterAnotherProgram, ACopyIsNeverWrittenThroughALinkAndACopyOfACopyIsNamedAfterTheSave) {
    // The optional number after the time is for a second copy made within the same second, when
    // the plain name is already taken.
    const std::regex plain_copy(R"(historique \(conflicting copy \d{4}-\d\d-\d\d \d{6}( \d+)?\)\.json)");
    const struct {
        const char* name;
        std::function<void(const fs::path& copy, const fs::path& dir)> act;  ///< on the first copy
    } cases[] = {
        {"the copy swapped for a link into a private folder",
         [](const fs::path& copy, const fs::path& dir) {
             // The target does not exist, so following the link would create a file in the private
             // folder, which the listing below would show.
             fs::remove(copy);
             fs::create_symlink(dir / "private/farm.json", copy);
         }},
        {"the copy swapped for a link to a file of the player's",
         [](const fs::path& copy, const fs::path& dir) {
             fs::remove(copy);
             fs::create_symlink(dir / "private/notes.json", copy);
         }},
        {"the copy changed by another program",
         [](const fs::path& copy, const fs::path&) {
             // Here the copy stays an ordinary file but with someone else's content, so it needs
             // the same protection as the save itself.
             write_file(copy.string() + ".theirs", THEIRS);
             fs::rename(copy.string() + ".theirs", copy);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        support::ScratchDir dir;
        const fs::path path = dir / "data/historique.json";
        write_file(path, OLD);
        write_file(dir / "private/notes.json", MINE);
        core::SaveManager manager(path);
        core::internal::write_options(manager).sync = false;
        manager.load({});
        write_file(path.string() + ".theirs", THEIRS);
        fs::rename(path.string() + ".theirs", path);
        EXPECT_THROW(manager.save(farm_with(1)), core::SaveConflict);
        ASSERT_TRUE(manager.conflict_copy());
        // Taken by value, because the next save gives the manager a new copy.
        const fs::path first = *manager.conflict_copy();
        c.act(first, dir.path());
        // A link is not read through; empty text marks that case, and the comparison further down
        // is skipped.
        const std::string first_now = fs::is_symlink(first) ? "" : read_file(first);

        try {
            manager.save(farm_with(2));
            ADD_FAILURE() << "saved over the changed copy";
        } catch (const core::SaveConflict& e) {
            EXPECT_EQ(e.copy.parent_path(), path.parent_path());
            EXPECT_TRUE(std::regex_match(e.copy.filename().string(), plain_copy)) << e.copy;
            // The new copy has its own name, built from the save's name. Naming it after the first
            // copy would nest one "conflicting copy" inside another.
            EXPECT_NE(e.copy, first);
            EXPECT_EQ(std::any_cast<const core::PlantList&>(core::SaveManager(e.copy).load({})[1].second).size(), 2u);
        }
        EXPECT_EQ(support::entries(dir / "private"), std::vector<std::string>{"notes.json"});
        EXPECT_EQ(read_file(dir / "private/notes.json"), MINE);
        if (!first_now.empty()) {
            EXPECT_EQ(read_file(first), first_now);
        }
        EXPECT_EQ(read_file(path), THEIRS);
        // The changed save, the first copy or the link in its place, and the new copy.
        EXPECT_EQ(support::entries(path.parent_path()).size(), 3u);
    }
}

// The copy's name is made from the game's title as a safe file name: a title with a "/" (a game
// called "AC/DC"), or anything a file system or sync tool refuses, still gives a copy, and the
// save that goes there is not lost.
TEST(SaveAfterAnotherProgram, ACopyIsNamedAfterAnyTitleAsASafeFileName) {
    // A fixed time, so whole names can be compared. tm counts years from 1900 and months from 0,
    // hence the subtraction and the 11.
    const std::tm when = [] {
        std::tm t{};
        t.tm_year = 2026 - 1900;
        t.tm_mon = 11;
        t.tm_mday = 18;
        t.tm_hour = 22;
        t.tm_min = 15;
        t.tm_sec = 30;
        return t;
    }();
    const std::string at = " 2026-12-18 221530).json";
    // Separators, reserved characters, control characters and bytes that are not valid UTF-8 each
    // become "_", while accented letters and symbols stay. Spaces at the ends are trimmed. An
    // empty title drops the word "from" as well, and ".." is harmless in the middle of a longer
    // name.
    const struct {
        std::string title;
        std::string made;  ///< what stands for the title in the name
    } cases[] = {
        {"Tarvelune", "from Tarvelune"},
        {"AC/DC", "from AC_DC"},
        {"a\\b:c*d?e\"f<g>h|i", "from a_b_c_d_e_f_g_h_i"},
        {"two\nlines\tand a tab\x7f", "from two_lines_and a tab_"},
        {"\xc3\xa9t\xc3\xa9 \xe2\x98\x80", "from \xc3\xa9t\xc3\xa9 \xe2\x98\x80"},
        {"bad \xff\xc3", "from bad __"},
        {"  spaced  ", "from spaced"},
        {"", ""},
        {"/", "from _"},
        {"..", "from .."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // The first copy carries no number; the third, further down, has " 3" after the time.
        EXPECT_EQ(core::internal::conflict_copy_name(c.title, "historique.json", 1, when),
                  "historique (conflicting copy" + (c.made.empty() ? "" : " " + c.made) + at);
    }
    EXPECT_EQ(core::internal::conflict_copy_name("AC/DC", "historique.json", 3, when),
              "historique (conflicting copy from AC_DC 2026-12-18 221530 3).json");
    // Too long for a file name: the title gives way first, whole characters only, then the save's own name.
    for (const std::string& title : {std::string(300, 'x'), [] {
                                         // 200 characters of two bytes each make 400 bytes, so the
                                         // cut has to fall inside a run of two-byte characters.
                                         std::string e;
                                         for (int i = 0; i < 200; ++i) e += "\xc3\xa9";
                                         return e;
                                     }()}) {
        const std::string name = core::internal::conflict_copy_name(title, "historique.json", 12, when);
        EXPECT_LE(name.size(), core::internal::MAX_FILE_NAME);
        // One byte may stay unused: if the room left is odd, half of a two-byte character would
        // fit, and it must be dropped whole.
        EXPECT_GE(name.size(), core::internal::MAX_FILE_NAME - 1);
        EXPECT_TRUE(name.starts_with("historique (conflicting copy from " + title.substr(0, 2))) << name;
        EXPECT_TRUE(name.ends_with(" 2026-12-18 221530 12).json")) << name;
        // The first byte of the pair followed by a space would mean the second byte was cut off
        // just before the date.
        EXPECT_EQ(name.find("\xc3 "), std::string::npos) << "a character was cut";
    }
    // This name leaves no room for the added text, so the title goes entirely and the save's own
    // name is shortened too, keeping at least its first 200 characters, the time and the
    // extension.
    const std::string long_save = std::string(250, 's') + ".json";
    const std::string name = core::internal::conflict_copy_name("Tarvelune", long_save, 1, when);
    EXPECT_LE(name.size(), core::internal::MAX_FILE_NAME);
    EXPECT_TRUE(name.starts_with(std::string(200, 's'))) << name;
    EXPECT_TRUE(name.ends_with(" (conflicting copy 2026-12-18 221530).json")) << name;

    // Each of these titles, as the game names its copies.
    for (const std::string& title : {std::string("AC/DC"), std::string("../../escape"), std::string(300, 'y')}) {
        SCOPED_TRACE(title);
        support::ScratchDir dir;
        const fs::path path = dir / "data/historique.json";
        write_file(path, OLD);
        core::SaveManager manager(path);
        // The same titles now go through a real conflict, so the name is also tried on the file
        // system, including one title that would climb out of the folder if used as a path.
        manager.game_name = title;
        core::internal::write_options(manager).sync = false;
        manager.load({});
        write_file(path.string() + ".theirs", THEIRS);
        fs::rename(path.string() + ".theirs", path);
        try {
            manager.save(farm_with(1));
            ADD_FAILURE() << "no conflict said";
        } catch (const core::SaveConflict& e) {
            EXPECT_EQ(e.copy.parent_path(), path.parent_path());
            EXPECT_EQ(read_file(e.copy).back(), '}');
        } catch (const core::SaveError& e) {
            // Such an error would mean the farm was saved nowhere: the save is left alone and the
            // copy failed.
            ADD_FAILURE() << "the copy was not made: " << e.what();
        }
        // "data" is still alone in the scratch folder, so no title made a file or folder outside
        // it.
        EXPECT_EQ(support::entries(dir.path()), std::vector<std::string>{"data"});
        EXPECT_EQ(support::entries(path.parent_path()).size(), 2u);
    }
}

}  // namespace
