#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tarvelune/core/atomic_file.hpp"
#include "tarvelune/core/farming.hpp"
#include "tarvelune/core/persistence.hpp"
#include "tests/core/test_files.hpp"

namespace {

namespace fs = std::filesystem;
using core::WriteStep;
using core_test::read_file;
using core_test::write_file;

const std::string OLD = "{\n    \"score_eco\": 12.5,\n    \"plantes\": []\n}";

core::Mapping farm_with(int plants) {
    core::Mapping data;
    data.emplace_back("score_eco", core::json::Value(100.0));
    std::vector<core::Plante> plantes;
    for (int i = 0; i < plants; ++i) plantes.emplace_back(core::GridPos{i % 12, i / 12});
    data.emplace_back("plantes", std::move(plantes));
    return data;
}

class AtomicSave : public testing::Test {
protected:
    void SetUp() override { write_file(path, OLD); }

    // Saves, expecting the failure `cause`, and checks the old file is whole and alone.
    void expect_refused_save(core::SaveManager& manager, const std::string& cause) {
        try {
            manager.save(farm_with(50));
            ADD_FAILURE() << "saved";
        } catch (const core::SaveError& e) {
            EXPECT_EQ(e.what(), manager.filepath.string() + ": " + cause);
        }
    }

    core_test::ScratchDir dir;
    fs::path path = dir / "data/historique.json";
};

TEST_F(AtomicSave, AFailureAtAnyStepBeforeTheRenameKeepsTheOldFileWhole) {
    const struct {
        core::WriteFault fault;
        const char* cause;
    } cases[] = {
        {{WriteStep::create_temporary, EACCES}, "cannot write: Permission denied"},
        {{WriteStep::write, ENOSPC, 0}, "cannot write: No space left on device"},
        {{WriteStep::write, ENOSPC, 100}, "cannot write: No space left on device"},  // half a file written
        {{WriteStep::write, EIO, 1000000}, "cannot write: Input/output error"},
        {{WriteStep::sync_file, EIO}, "cannot write: Input/output error"},
        {{WriteStep::close, EDQUOT}, "cannot write: Disk quota exceeded"},
        {{WriteStep::rename, EXDEV}, "cannot write: Invalid cross-device link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        core::SaveManager manager(path);
        manager.write_options.fault = c.fault;
        expect_refused_save(manager, c.cause);
        EXPECT_EQ(read_file(path), OLD);
        EXPECT_EQ(core_test::entries(path.parent_path()), std::vector<std::string>{"historique.json"});
    }
}

TEST_F(AtomicSave, AFailedDirectorySyncComesAfterTheNewFileIsInPlace) {
    core::SaveManager manager(path);
    manager.write_options.fault = core::WriteFault{WriteStep::sync_directory, EIO};
    expect_refused_save(manager, "cannot write: Input/output error");
    manager.write_options.fault.reset();
    const std::string written = read_file(path);
    manager.save(farm_with(50));
    EXPECT_EQ(written, read_file(path));
    EXPECT_EQ(core_test::entries(path.parent_path()), std::vector<std::string>{"historique.json"});
}

TEST_F(AtomicSave, RealFailuresKeepTheOldFileWhole) {
    // A parent that is a plain file: the directory cannot be made.
    write_file(dir / "plain", "x");
    core::SaveManager under_file(dir / "plain/data/historique.json");
    expect_refused_save(under_file, "cannot create directory " + (dir / "plain/data").string() + ": Not a directory");
    EXPECT_EQ(read_file(dir / "plain"), "x");

    // A directory where the save should go: the rename fails, the directory is as it was.
    fs::create_directories(dir / "taken/historique.json/inside");
    core::SaveManager onto_dir(dir / "taken/historique.json");
    expect_refused_save(onto_dir, "cannot write: Is a directory");
    EXPECT_EQ(core_test::entries(dir / "taken"), std::vector<std::string>{"historique.json"});
    EXPECT_EQ(core_test::entries(dir / "taken/historique.json"), std::vector<std::string>{"inside"});

}

TEST_F(AtomicSave, AReadOnlyDirectoryKeepsTheOldFileWhole) {
    if (core_test::running_as_root()) GTEST_SKIP() << "root writes into read-only directories";
    core::SaveManager manager(path);
    fs::permissions(path.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    expect_refused_save(manager, "cannot write: Permission denied");
    fs::permissions(path.parent_path(), fs::perms::owner_all);
    EXPECT_EQ(read_file(path), OLD);
    EXPECT_EQ(core_test::entries(path.parent_path()), std::vector<std::string>{"historique.json"});
}

TEST_F(AtomicSave, AStaleTemporaryIsReplacedNotWrittenThrough) {
    core::SaveManager manager(path);
    const fs::path tmp = core::temporary_path(path);
    EXPECT_EQ(tmp, dir / "data/historique.json.tmp");

    write_file(tmp, std::string(100000, 'x'));  // left by a killed process, longer than the save
    manager.save(farm_with(1));
    const std::string one_plant = read_file(path);
    EXPECT_EQ(one_plant.back(), '}');
    EXPECT_EQ(core_test::entries(path.parent_path()), std::vector<std::string>{"historique.json"});

    // A link in its place is removed, and what it points to is left alone.
    write_file(dir / "elsewhere", "keep");
    fs::create_symlink(dir / "elsewhere", tmp);
    manager.save(farm_with(2));
    EXPECT_EQ(read_file(dir / "elsewhere"), "keep");
    EXPECT_NE(read_file(path), one_plant);
    EXPECT_EQ(core_test::entries(path.parent_path()), std::vector<std::string>{"historique.json"});
}

TEST_F(AtomicSave, TheNewFileKeepsTheOldOnesPermissions) {
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    core::SaveManager manager(path);
    manager.save(farm_with(3));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
