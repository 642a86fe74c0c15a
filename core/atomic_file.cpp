#include "internal/atomic_file.hpp"

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tarvelune/system/file_descriptor.hpp"
#include "tarvelune/core/persistence.hpp"
#include "internal/real_file.hpp"
#include "tarvelune/system/system_calls.hpp"
#include "internal/temporary_file.hpp"

namespace core::internal {
namespace {

namespace fs = std::filesystem;

FileIdentity identity_from(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::int64_t>(info.st_size), static_cast<std::int64_t>(info.st_mtim.tv_sec),
            static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

// Whether what has `name` in `folder` now is another file than `only` expects. A missing file
// is fine: nothing is lost by writing it. A name that cannot be looked at is left to the rename,
// which says why.
bool changed_since(int folder, const std::string& name, const ReplaceOnly& only) {
    struct stat now {};
    if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return false;
    return !only.file || identity_from(now) != *only.file;
}

// Renames `from` to `to` in `folder` unless `to` exists; false (errno EEXIST) when it does.
bool rename_without_replacing(int folder, const std::string& from, const std::string& to) {
    if (sys::rename_without_replacing(folder, from.c_str(), to.c_str()) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without RENAME_NOREPLACE: a second name made exclusively, then the first
    // dropped, is the same where hard links exist.
    if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) == 0) {
        ::unlinkat(folder, from.c_str(), 0);
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP) return false;
    struct stat taken {};
    if (::fstatat(folder, to.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0;
}

void write_all(int fd, std::span<const std::string_view> pieces, const AtomicWriteOptions& options,
               const std::string& what) {
    const bool faulty = options.fault && options.fault->step == WriteStep::write;
    std::size_t budget = faulty ? options.fault->after_bytes : SIZE_MAX;
    for (std::string_view piece : pieces) {
        piece = piece.substr(0, std::min(piece.size(), budget));
        budget -= piece.size();
        std::size_t done = 0;
        while (done < piece.size()) {
            const ssize_t n = ::write(fd, piece.data() + done, piece.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                fail(WriteStep::write, errno, what);
            }
            done += static_cast<std::size_t>(n);
        }
    }
    if (faulty) fail(WriteStep::write, options.fault->error, what);
}

// The rename is done; a failure here only says the new name may not be on disk yet.
void sync_directory(int folder, const fs::path& target, const fs::path& written, const AtomicWriteOptions& options) {
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const auto not_durable = [&](int error) {
        throw WriteError(WriteStep::sync_directory, error,
                         written.string() + " is written, but flushing its folder " + dir.string() +
                             " to disk failed (" + cause_of(error) + "): it may not survive a power cut");
    };
    if (options.before_step) options.before_step(WriteStep::sync_directory);
    if (options.fault && options.fault->step == WriteStep::sync_directory) not_durable(options.fault->error);
    // EINVAL: this file system cannot sync a directory; the rename is as safe as it can be.
    if (::fsync(folder) != 0 && errno != EINVAL) not_durable(errno);
}

// Flushes the folder `dir` to disk, for a folder just made in it; a failure is not worth a
// word of its own: the save's flush of its own folder comes next and says the same.
void sync_folder(const fs::path& dir) {
    const sys::FileDescriptor fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) ::fsync(fd.get());
}

}  // namespace

FileIdentity identity_of(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw std::system_error(errno, std::generic_category(), "fstat");
    return identity_from(info);
}

}  // namespace core::internal

namespace core {

std::optional<std::string> why_not_replaceable(const std::filesystem::path& path) {
    internal::RealFile real;
    try {
        real = internal::find_real_file(path);
    } catch (const internal::WriteError&) {
        return std::nullopt;  // each save says what is wrong with the links
    }
    if (!real.folder || !sys::is_file_mounted_alone(real.folder.get(), real.name.c_str())) return std::nullopt;
    return std::string("it is a mount point of its own (one file mounted there), and the system lets nothing be "
                       "renamed onto it, so no save could replace it: mount the folder that holds it instead");
}

}  // namespace core

namespace core::internal {

void create_parent_directories(const fs::path& file) {
    if (!file.has_parent_path()) return;
    const fs::path dir = file.parent_path();
    // The part that exists is walked as a save walks it, so no folder is made through a link
    // another user planted; where it ends (a missing part) is said below.
    int unused = 0;
    internal::open_folder(dir, unused);
    // Made one at a time, so the folder each new one is made in can be flushed: a power cut
    // must not lose a new data folder with the save in it.
    std::vector<fs::path> made;
    std::error_code ec;
    fs::path part;
    for (const fs::path& name : dir) {
        part /= name;
        if (::mkdir(part.c_str(), 0777) == 0) {
            made.push_back(part);
            continue;
        }
        if (errno != EEXIST) {
            ec.assign(errno, std::generic_category());
            break;
        }
        // There already: a folder (or a link to one) is fine; a dangling link is said below.
        struct stat info {};
        const int found = ::stat(part.c_str(), &info) == 0 ? 0 : errno;
        if (found != 0 || !S_ISDIR(info.st_mode)) {
            ec.assign(found != 0 ? found : ENOTDIR, std::generic_category());
            break;
        }
    }
    if (!ec) {
        for (const fs::path& folder : made) sync_folder(folder.parent_path());
        return;
    }
    // A link to a missing place makes the system say "File exists", which helps nobody.
    part.clear();
    for (const fs::path& name : dir) {
        part /= name;
        struct stat info {};
        if (::lstat(part.c_str(), &info) != 0) break;
        if (S_ISLNK(info.st_mode) && ::stat(part.c_str(), &info) != 0 && errno == ENOENT) {
            const std::optional<fs::path> target = internal::link_target(AT_FDCWD, part.c_str());
            throw WriteError(WriteStep::create_directory, ENOENT,
                             "cannot create directory " + dir.string() + ": " + part.string() +
                                 " is a symbolic link to " + (target ? target->string() : "?") +
                                 ", which does not exist");
        }
    }
    // A relative path is taken from the working folder, and nothing can be made in a deleted
    // one: the folder made again at the same place, which the user sees, is another folder.
    struct stat working {};
    if (ec.value() == ENOENT && dir.is_relative() && ::stat(".", &working) == 0 && working.st_nlink == 0) {
        throw WriteError(WriteStep::create_directory, ENOENT,
                         "cannot create directory " + dir.string() +
                             ": the folder the game was started in was deleted (a folder made since at its place "
                             "is another one)");
    }
    throw WriteError(WriteStep::create_directory, ec.value(),
                     "cannot create directory " + dir.string() + ": " + ec.message());
}

Written write_file_atomically(const fs::path& path, std::string_view content, const AtomicWriteOptions& options,
                              const ReplaceOnly* only) {
    return write_file_atomically(path, std::span<const std::string_view>(&content, 1), options, only);
}

Written write_file_atomically(const fs::path& path, std::span<const std::string_view> pieces,
                              const AtomicWriteOptions& options, const ReplaceOnly* only) {
    // Through a link, the file it leads to is replaced and the link stays. The folder is opened
    // once: should a link on the way change during the write, the temporary file, the rename
    // and the flush all stay in the folder the write began in.
    const RealFile real = find_real_file(path, only == nullptr || only->follow_last_link);
    const fs::path& target = real.path;
    const std::string& name = real.name;
    const sys::FileDescriptor& folder = real.folder;
    const int folder_error = real.folder_error;  // said as the temporary file's failure
    fs::path tmp;
    std::string tmp_name;
    sys::FileDescriptor fd = create_temporary(folder.get(), folder_error, target, options, tmp, tmp_name);
    const std::string shown_tmp = tmp.string();
    const auto drop_temporary = [&] { ::unlinkat(folder.get(), tmp_name.c_str(), 0); };
    try {
        // The save keeps the permissions of the file it replaces.
        struct stat old {};
        if (::fstatat(folder.get(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode))
            ::fchmod(fd.get(), old.st_mode & 07777);
        write_all(fd.get(), pieces, options, "cannot write the temporary file " + shown_tmp);
        if (options.sync) {
            const std::string what = "cannot flush the temporary file " + shown_tmp + " to disk";
            maybe_fault(options, WriteStep::sync_file, what);
            if (::fsync(fd.get()) != 0) fail(WriteStep::sync_file, errno, what);
        }
        // The rename's own replacement changes the inode's change time, not what identity_of
        // reads, so the identity is taken now, while nothing else can write this file.
    } catch (...) {
        fd.reset();
        drop_temporary();
        throw;
    }
    Written written{target, {}, false};
    try {
        written.identity = identity_of(fd.get());
        const int closed = fd.reset();  // closed even when a failure is injected
        const int error = errno;
        const std::string closing = "cannot close the temporary file " + shown_tmp;
        maybe_fault(options, WriteStep::close, closing);
        if (closed != 0) fail(WriteStep::close, error, closing);
        std::string renaming = "cannot rename " + shown_tmp + " to " + target.string();
        maybe_fault(options, WriteStep::rename, renaming);
        // Looked at as late as can be, right before the rename: the file must still be the
        // one this writer knows, or it is another program's and stays as it is.
        if (only && changed_since(folder.get(), name, *only)) {
            for (int attempt = 1;; ++attempt) {
                const std::string copy = only->conflict_name(name, attempt);
                written.path = target.parent_path() / copy;
                if (rename_without_replacing(folder.get(), tmp_name, copy)) break;
                if (errno != EEXIST || attempt == CREATE_ATTEMPTS)
                    fail(WriteStep::rename, errno, "cannot rename " + shown_tmp + " to " + written.path.string());
            }
            written.conflict = true;
        } else if (::renameat(folder.get(), tmp_name.c_str(), folder.get(), name.c_str()) != 0) {
            const int rename_error = errno;
            if (rename_error == EBUSY) {
                if (const std::optional<std::string> why = why_not_replaceable(target))
                    throw WriteError(WriteStep::rename, EBUSY, renaming + ": " + *why);
            }
            fail(WriteStep::rename, rename_error, renaming);
        }
    } catch (...) {
        drop_temporary();  // this write's own file: nobody else has its name
        throw;
    }
    if (options.sync) {
        try {
            sync_directory(folder.get(), target, written.path, options);
        } catch (WriteError& e) {
            e.written = written;
            throw;
        }
    }
    return written;
}

}  // namespace core::internal
