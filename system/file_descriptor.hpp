/** @file The one owner of an open file descriptor: closed when its owner goes, whatever path leads out. */
#pragma once

#include <utility>

#include <unistd.h>

/// What the engine asks of the operating system, written once for every part.
namespace sys {

/// An open file descriptor, closed when this goes.
class FileDescriptor {
public:
    /// Holds nothing.
    FileDescriptor() noexcept = default;
    /// Takes `fd` over; a negative one holds nothing.
    explicit FileDescriptor(int fd) noexcept : _fd(fd) {}
    ~FileDescriptor() { reset(); }
    /// Takes `other`'s descriptor over, leaving it empty.
    FileDescriptor(FileDescriptor&& other) noexcept : _fd(other.release()) {}
    /// Closes the descriptor held, then takes `other`'s over.
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const noexcept { return _fd; }                        ///< the descriptor, still owned by this
    explicit operator bool() const noexcept { return _fd >= 0; }    ///< whether one is held
    int release() noexcept { return std::exchange(_fd, -1); }       ///< hands it over, no longer closed here

    /// Closes the descriptor held now, if any, and holds `fd` instead. Returns close()'s result
    /// (0 when nothing was held), for a caller to whom a failed close matters (a written file).
    int reset(int fd = -1) noexcept {
        const int old = std::exchange(_fd, fd);
        return old >= 0 ? ::close(old) : 0;
    }

private:
    int _fd = -1;
};

}  // namespace sys
