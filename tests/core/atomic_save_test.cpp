#include <cerrno>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tarvelune/core/atomic_file.hpp"
#include "tarvelune/core/farming.hpp"
#include "tarvelune/core/persistence.hpp"
#include "tarvelune/core/plant_codec.hpp"
#include "tests/support/files.hpp"

namespace {

namespace fs = std::filesystem;
using core::WriteStep;
using support::read_file;
using support::write_file;

const std::string OLD = "{\n    \"score_eco\": 12.5,\n    \"plantes\": []\n}";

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
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    static const std::regex placeholder(R"(\{tmp:([^}]*)\})");
    std::string pattern;
    std::sregex_iterator it(expected.begin(), expected.end(), placeholder), end;
    std::size_t done = 0;
    const auto literal = [&](const std::string& text) { return std::regex_replace(text, special, R"(\$&)"); };
    for (; it != end; ++it) {
        pattern += literal(expected.substr(done, std::size_t(it->position()) - done));
        pattern += literal((*it)[1].str()) + R"(\.tmp-[A-Za-z0-9]{6})";
        done = std::size_t(it->position() + it->length());
    }
    return std::regex(pattern + literal(expected.substr(done)));
}

class AtomicSave : public testing::Test {
protected:
    void SetUp() override { write_file(path, OLD); }

    // Saves, expecting the failure `cause` (after the save's own name), with "{tmp:P}" for the
    // temporary of P.
    void expect_refused_save(core::SaveManager& manager, const std::string& cause) {
        try {
            manager.save(farm_with(50));
            ADD_FAILURE() << "saved";
        } catch (const core::SaveNotDurable& e) {
            ADD_FAILURE() << "saved, but not durably: " << e.what();
        } catch (const core::SaveError& e) {
            const std::string expected = manager.filepath.string() + ": " + cause;
            EXPECT_TRUE(std::regex_match(e.what(), message_pattern(expected)))
                << "   said: " << e.what() << "\nexpected: " << expected;
        }
    }

    support::ScratchDir dir;
    fs::path path = dir / "data/historique.json";
    std::string p = path.string();
};

TEST_F(AtomicSave, AFailureAtAnyStepBeforeTheRenameKeepsTheOldFileWholeAndNamesWhatFailed) {
    const struct {
        core::WriteFault fault;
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
        manager.write_options.fault = c.fault;
        expect_refused_save(manager, c.cause);
        EXPECT_EQ(read_file(path), OLD);
        EXPECT_EQ(support::entries(path.parent_path()), std::vector<std::string>{"historique.json"});
    }
}

// The rename has happened: the line says the farm is written, and the save counts as made.
TEST_F(AtomicSave, AFailedDirectorySyncSaysTheNewFileIsInPlaceButMayNotSurviveAPowerCut) {
    core::SaveManager manager(path);
    manager.write_options.fault = core::WriteFault{WriteStep::sync_directory, EIO};
    try {
        manager.save(farm_with(50));
        ADD_FAILURE() << "no failure said";
    } catch (const core::SaveNotDurable& e) {
        EXPECT_EQ(e.what(), p + ": " + p + " is written, but flushing its folder " + path.parent_path().string() +
                                " to disk failed (Input/output error): it may not survive a power cut");
    }
    manager.write_options.fault.reset();
    const std::string written = read_file(path);
    manager.save(farm_with(50));
    EXPECT_EQ(written, read_file(path));
    EXPECT_EQ(support::entries(path.parent_path()), std::vector<std::string>{"historique.json"});
}

TEST_F(AtomicSave, RealFailuresKeepWhatIsOnDiskAndNameThePathThatFailed) {
    write_file(dir / "plain", "x");
    fs::create_directories(dir / "taken/historique.json/inside");
    fs::create_directories(dir / "dangling");
    fs::create_directory_symlink("../nowhere", dir / "dangling/data");
    fs::create_directories(dir / "looping/data");
    fs::create_symlink("historique.json", dir / "looping/data/historique.json");
    fs::create_directories(dir / "far/data");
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
    EXPECT_EQ(read_file(dir / "plain"), "x");
    EXPECT_EQ(support::entries(dir / "taken/historique.json"), std::vector<std::string>{"inside"});
    EXPECT_EQ(support::entries(dir / "taken"), std::vector<std::string>{"historique.json"});
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_EQ(support::entries(dir / "looping/data"), std::vector<std::string>{"historique.json"});
}

TEST_F(AtomicSave, AReadOnlyDirectoryKeepsTheOldFileWholeAndNamesTheTemporary) {
    if (support::running_as_root()) GTEST_SKIP() << "root writes into read-only directories";
    core::SaveManager manager(path);
    fs::permissions(path.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    expect_refused_save(manager, "cannot create the temporary file {tmp:" + p + "}: Permission denied");
    fs::permissions(path.parent_path(), fs::perms::owner_all);
    EXPECT_EQ(read_file(path), OLD);
    EXPECT_EQ(support::entries(path.parent_path()), std::vector<std::string>{"historique.json"});
}

// Another writer's temporary file, whatever its name, is neither written through, nor renamed
// into place, nor removed by a save.
TEST_F(AtomicSave, ASaveLeavesFilesItDidNotCreateAlone) {
    write_file(dir / "elsewhere", "keep");
    write_file(dir / "data/historique.json.tmp", std::string(100000, 'x'));
    write_file(dir / "data/historique.json.tmp-Ab12Cd", "another game's half save");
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
    core::AtomicWriteOptions no_sync;
    no_sync.sync = false;  // what is tested is the naming, not the disk
    const auto content_of = [](int writer) { return std::string(20000 + writer, char('a' + writer)); };
    std::vector<std::string> failures(WRITERS);
    {
        std::vector<std::jthread> writers;
        for (int w = 0; w < WRITERS; ++w) {
            writers.emplace_back([&, w] {
                try {
                    for (int i = 0; i < SAVES; ++i) core::write_file_atomically(path, content_of(w), no_sync);
                } catch (const std::exception& e) {
                    failures[std::size_t(w)] = e.what();
                }
            });
        }
    }
    for (const std::string& failure : failures) EXPECT_EQ(failure, "");
    const std::string last = read_file(path);
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(last, content_of(last[0] - 'a'));
    EXPECT_EQ(support::entries(path.parent_path()), std::vector<std::string>{"historique.json"});
}

TEST_F(AtomicSave, TheNewFileKeepsTheOldOnesPermissions) {
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    core::SaveManager manager(path);
    manager.save(farm_with(3));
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
        for (const char* part : {"data", "sync", "a", "b", "real"}) fs::remove_all(dir / part);
        for (const char* part : {"sync", "a", "b", "real"}) fs::create_directories(dir / part);
        if (c.links[0].first != "data") fs::create_directories(dir / "data");
        for (const auto& [link, holds] : c.links) fs::create_symlink(holds, dir / link);
        if (c.exists) {
            write_file(dir / c.target, OLD);
            fs::permissions(dir / c.target, fs::perms::owner_read | fs::perms::owner_write);
        }

        core::SaveManager manager(save);
        manager.save(farm_with(2));
        const std::string saved = read_file(dir / c.target);
        EXPECT_NE(saved, OLD);
        EXPECT_EQ(saved.back(), '}');
        for (const auto& [link, holds] : c.links) {
            EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
            EXPECT_EQ(fs::read_symlink(dir / link), holds) << link;
        }
        if (c.exists) {
            EXPECT_EQ(fs::status(dir / c.target).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write);
        }
        for (const std::string& name : support::entries((dir / c.target).parent_path()))
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
        EXPECT_EQ(std::any_cast<const core::PlantList&>(manager.load({})[1].second).size(), 2u);
    }
}

}  // namespace
