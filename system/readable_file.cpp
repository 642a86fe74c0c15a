/*
 * Tells whether a path can be read as a regular file, by stat() first and by a trial open only
 * when stat() finds one. A failed call is reported by its errno, any other kind of file by the
 * kind its mode gives.
 */
#include "tarvelune/system/readable_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "tarvelune/system/file_descriptor.hpp"

namespace sys {

FileKind kind_of(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::regular;
    if (S_ISDIR(mode)) return FileKind::directory;
    if (S_ISFIFO(mode)) return FileKind::fifo;
    if (S_ISCHR(mode)) return FileKind::character_device;
    if (S_ISBLK(mode)) return FileKind::block_device;
    if (S_ISSOCK(mode)) return FileKind::socket;
    return FileKind::other;
}

std::string_view in_words(FileKind kind) {
    // With no default label, a compiler can warn when a new kind has no case here. The return
    // after the switch also covers a value outside the enumerators.
    switch (kind) {
    case FileKind::regular: return "a regular file";
    case FileKind::directory: return "a directory";
    case FileKind::fifo: return "a FIFO";
    case FileKind::character_device: return "a character device";
    case FileKind::block_device: return "a block device";
    case FileKind::socket: return "a socket";
    case FileKind::other: break;
    }
    return "not a file";
}

std::optional<Unreadable> why_unreadable(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return Unreadable{.error = errno};
    if (const FileKind kind = kind_of(info.st_mode); kind != FileKind::regular) return Unreadable{.kind = kind};
    // O_NONBLOCK: should a FIFO take the file's place meanwhile, the open does not wait for a writer.
    const FileDescriptor opened(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // The errno is copied into the result before `opened` goes out of scope. On success that same
    // destructor closes the trial descriptor.
    if (!opened) return Unreadable{.error = errno};
    return std::nullopt;
}

}  // namespace sys
