/*
 * Checks what is said of a path that cannot be read as a file: the system's error, or the kind of
 * thing found there. The first test makes one path of each sort in a scratch folder and compares
 * the answers as text, the second takes away the right to open a plain file, and the last feeds
 * mode values straight to the classification, which also covers kinds that the first does not
 * create.
 */
#include "tarvelune/system/readable_file.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/another_user.hpp"
#include "tests/support/files.hpp"

namespace {

namespace fs = std::filesystem;

// Flattens the three outcomes to one string, so a table can hold them side by side. An error
// number takes precedence, and the kind is read only when there is none.
std::string shown(const std::optional<sys::Unreadable>& why) {
    if (!why) return "readable";
    if (why->error != 0) return std::strerror(why->error);
    return std::string(sys::in_words(why->kind));
}

// Every kind of path a reader may be handed, and what is said of it. A FIFO with no writer is
// one of them: asking must not wait for a writer.
TEST(ReadableFile, EveryKindOfPathIsToldApart) {
    const support::ScratchDir dir;
    support::write_file(dir / "plain.json", "{}");
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink(dir / "plain.json", dir / "link");
    fs::create_symlink(dir / "gone", dir / "dangling");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = (dir / "socket").string();
    // Strictly less, because strcpy below also writes the terminating null.
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socket_path.c_str());
    // Binding alone creates the socket's file; nobody needs to listen for the path to be
    // classified.
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    // The links show that the target decides: one to a plain file is readable, while a dangling
    // one gives the same ENOENT as a missing name. A path below a plain file gives ENOTDIR
    // instead.
    const struct {
        fs::path path;
        std::string said;
    } cases[] = {
        {dir / "plain.json", "readable"},
        {dir / "link", "readable"},
        {dir / "missing.json", std::strerror(ENOENT)},
        {dir / "dangling", std::strerror(ENOENT)},
        {dir / "plain.json/under", std::strerror(ENOTDIR)},
        {dir / "folder", "a directory"},
        {dir / "fifo", "a FIFO"},
        {"/dev/null", "a character device"},
        {dir / "socket", "a socket"},
    };
    for (const auto& [path, said] : cases) EXPECT_EQ(shown(sys::why_unreadable(path)), said) << path;
    ::close(sock);
}

TEST(ReadableFile, AFileThatCannotBeOpenedSaysWhy) {
    const support::ScratchDir dir;
    // Lets other users list and enter the folder, so that a refusal comes from the file's own
    // mode; a closed folder would give the same EACCES.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    const fs::path file = dir / "secret.json";
    support::write_file(file, "{}");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    const std::string denied = std::strerror(EACCES);
    // Root normally passes permission checks whatever the mode, so the question is then asked
    // through as_nobody. An ordinary user owns the file, and must lose the owner's bits to be
    // refused.
    if (support::running_as_root())
        EXPECT_EQ(support::as_nobody([&] { return shown(sys::why_unreadable(file)); }), denied);
    else {
        fs::permissions(file, fs::perms::none);
        EXPECT_EQ(shown(sys::why_unreadable(file)), denied);
    }
}

// Each mode carries permission bits beside its type, so they must not affect the kind. A link's
// own mode falls under other.
TEST(ReadableFile, FileModesAreNamedAsTheirKind) {
    const struct {
        mode_t mode;
        sys::FileKind kind;
        std::string_view words;
    } cases[] = {
        {S_IFREG | 0644, sys::FileKind::regular, "a regular file"},
        {S_IFDIR | 0755, sys::FileKind::directory, "a directory"},
        {S_IFIFO | 0600, sys::FileKind::fifo, "a FIFO"},
        {S_IFCHR | 0666, sys::FileKind::character_device, "a character device"},
        {S_IFBLK | 0660, sys::FileKind::block_device, "a block device"},
        {S_IFSOCK | 0755, sys::FileKind::socket, "a socket"},
        {S_IFLNK | 0777, sys::FileKind::other, "not a file"},
    };
    for (const auto& [mode, kind, words] : cases) {
        EXPECT_EQ(sys::kind_of(mode), kind) << words;
        EXPECT_EQ(sys::in_words(kind), words);
    }
}

}  // namespace
