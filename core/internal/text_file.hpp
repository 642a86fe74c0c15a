/** @file Opening a file to read, refusing what is not a plain file of a sane size. */
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace core {

/// The file exists but cannot be read whole; what() is the cause, without the path
/// ("cannot read: Permission denied").
class ReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// An open file descriptor, closed when this goes.
class Descriptor {
public:
    /// Takes `fd` over; a negative one holds nothing.
    explicit Descriptor(int fd) noexcept : _fd(fd) {}
    ~Descriptor();
    /// Takes `other`'s descriptor over, leaving it empty.
    Descriptor(Descriptor&& other) noexcept : _fd(other.release()) {}
    /// Closes the descriptor held, then takes `other`'s over.
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const noexcept { return _fd; }  ///< the descriptor, still owned by this
    int release() noexcept;                   ///< hands the descriptor over, no longer closed here

private:
    int _fd;
};

/// The file at `path` (links followed) opened for reading, for a caller that reads it its own
/// way, or nothing when there is no such file (nor a file behind a dangling link). Throws
/// ReadError when it exists but cannot be read: no permission, an I/O error, anything but a
/// regular file (a FIFO, a device, a directory: none of these is opened in a way that could
/// block or read without end), or more than `max_size` bytes.
std::optional<Descriptor> open_for_reading(const std::filesystem::path& path, std::uint64_t max_size);

}  // namespace core
