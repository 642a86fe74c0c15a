/** @file What a path is, and why it cannot be read as a file, before a reader or a library is handed it. */
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>

namespace sys {

/// What a file is, as the system's file modes tell them apart.
enum class FileKind { regular, directory, fifo, character_device, block_device, socket, other };

/// The kind a file mode (stat()'s st_mode) says.
FileKind kind_of(mode_t mode);

/// The kind in words, with its article, to follow "it is": "a regular file", "a directory",
/// "a FIFO", "a character device", "a block device", "a socket"; "not a file" for any other.
std::string_view in_words(FileKind kind);

/// Why a path cannot be read as a regular file.
struct Unreadable {
    int error = 0;                   ///< the errno of the look at it or of the open that failed; 0 when neither did
    FileKind kind = FileKind::other; ///< when `error` is 0: what it is instead of a regular file
};

/// Why `file` (links followed) cannot be read as a regular file: it cannot be looked at (no such
/// file, no permission on the way), it is not a regular file, or it cannot be opened for
/// reading. Nothing when it can be. Only a regular file is opened to find out, so asking never
/// opens a device or waits on a FIFO.
std::optional<Unreadable> why_unreadable(const std::filesystem::path& file);

}  // namespace sys
