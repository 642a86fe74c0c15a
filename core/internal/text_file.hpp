/** @file Opening a file to read, refusing what is not a plain file of a sane size. */
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "tarvelune/system/file_descriptor.hpp"

namespace core::internal {

/// The file exists but cannot be read whole; what() is the cause, without the path
/// ("cannot read: Permission denied").
class ReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The file at `path` (links followed) opened for reading, for a caller that reads it its own
/// way, or nothing when there is no such file (nor a file behind a dangling link). Throws
/// ReadError when it exists but cannot be read: no permission, an I/O error, anything but a
/// regular file (a FIFO, a device, a directory: none of these is opened in a way that could
/// block or read without end), or more than `max_size` bytes.
std::optional<sys::FileDescriptor> open_for_reading(const std::filesystem::path& path, std::uint64_t max_size);

}  // namespace core::internal
