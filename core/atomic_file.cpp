#include "tarvelune/core/atomic_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {
namespace {

[[noreturn]] void fail(int error) { throw std::system_error(error, std::generic_category()); }

// Throws the injected error when `step` is the one meant to fail.
void maybe_fault(const AtomicWriteOptions& options, WriteStep step) {
    if (options.fault && options.fault->step == step) fail(options.fault->error);
}

void write_all(int fd, std::span<const std::string_view> pieces, const AtomicWriteOptions& options) {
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
                fail(errno);
            }
            done += static_cast<std::size_t>(n);
        }
    }
    if (faulty) fail(options.fault->error);
}

void sync_directory(const std::filesystem::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail(errno);
    const int rc = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    // EINVAL: this file system cannot sync a directory; the rename is as safe as it can be.
    if (rc != 0 && error != EINVAL) fail(error);
}

}  // namespace

std::filesystem::path temporary_path(const std::filesystem::path& path) {
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    return tmp;
}

void write_file_atomically(const std::filesystem::path& path, std::string_view content,
                           const AtomicWriteOptions& options) {
    write_file_atomically(path, std::span<const std::string_view>(&content, 1), options);
}

void write_file_atomically(const std::filesystem::path& path, std::span<const std::string_view> pieces,
                           const AtomicWriteOptions& options) {
    const std::filesystem::path tmp = temporary_path(path);
    // A stale temporary (or a link someone left there) is removed, never written through.
    if (::unlink(tmp.c_str()) != 0 && errno != ENOENT) fail(errno);

    maybe_fault(options, WriteStep::create_temporary);
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) fail(errno);
    try {
        // The save keeps the permissions of the file it replaces.
        struct stat old {};
        if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
        write_all(fd, pieces, options);
        if (options.sync) {
            maybe_fault(options, WriteStep::sync_file);
            if (::fsync(fd) != 0) fail(errno);
        }
    } catch (...) {
        ::close(fd);
        ::unlink(tmp.c_str());
        throw;
    }
    try {
        const int closed = ::close(fd);  // closed even when a failure is injected
        const int error = errno;
        maybe_fault(options, WriteStep::close);
        if (closed != 0) fail(error);
        maybe_fault(options, WriteStep::rename);
        if (::rename(tmp.c_str(), path.c_str()) != 0) fail(errno);
    } catch (...) {
        ::unlink(tmp.c_str());
        throw;
    }
    if (options.sync) {
        maybe_fault(options, WriteStep::sync_directory);
        sync_directory(path.has_parent_path() ? path.parent_path() : std::filesystem::path("."));
    }
}

}  // namespace core
