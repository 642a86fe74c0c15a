/** @file The steps of an atomic write, the failures a test can inject into them, and what a write leaves or throws. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace core::internal {

/// The steps of a save, in order: making its folder (create_parent_directories), then those of
/// the atomic write itself.
enum class WriteStep { create_directory, create_temporary, write, sync_file, close, rename, sync_directory };

/// Makes one step fail with `error` (an errno value) as the system would have. At `write`,
/// the first `after_bytes` bytes are really written first.
struct WriteFault {
    WriteStep step;               ///< the step that fails
    int error;                    ///< the errno value it fails with
    std::size_t after_bytes = 0;  ///< at `write`, bytes really written before the failure
};

/// How an atomic write is done: for tests and benchmarks.
struct AtomicWriteOptions {
    bool sync = true;                 ///< fsync the file and its directory; off only to measure the rest
    std::optional<WriteFault> fault;  ///< for tests: an injected failure
    /// For tests: called just before each step is tried, to change the file system under the
    /// write (a link swapped, another program's file put in place) exactly there.
    std::function<void(WriteStep)> before_step;
};

/// Which file a name stands for, and which content it holds as far as the system tells: enough
/// to see that another program replaced the file (another device or inode) or rewrote it in
/// place (another size or modification time, to the nanosecond). The change time is left out on
/// purpose: it also moves when only the file's metadata does (a sync tool's extended attributes,
/// a backup's hard link, a chmod), which leaves the farm in it as it was.
struct FileIdentity {
    std::uint64_t device = 0;                ///< the file system it is on
    std::uint64_t inode = 0;                 ///< the file itself on that file system
    std::int64_t size = 0;                   ///< its size in bytes
    std::int64_t modified_seconds = 0;       ///< its last content change, seconds since 1970
    std::int64_t modified_nanoseconds = 0;   ///< and nanoseconds within that second

    /// The same file with the same content, as far as the system tells.
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

/// Where a write put its content.
struct Written {
    std::filesystem::path path;  ///< the file written: the end of the links, or the conflict copy
    FileIdentity identity;       ///< that file as written, for the next write's ReplaceOnly
    bool conflict = false;       ///< the file had changed: the content went to a new file beside it
};

/// A step of an atomic write failed. what() names the path that failed and the cause, without
/// the file's own name in front ("cannot create the temporary file data/x.json.tmp-Ab12Cd:
/// Permission denied"). When `step` is sync_directory the new content is already in place.
class WriteError : public std::runtime_error {
public:
    /// `step` failed with the errno value `error`; `what` is the message.
    WriteError(WriteStep step, int error, const std::string& what);
    WriteStep step;  ///< the step that failed
    int error;  ///< the errno value, or 0 for a cause of this code's own (a link loop)
    std::optional<Written> written;  ///< at sync_directory: where the content is, already in place
};

/// The system's words for the errno value `error`.
std::string cause_of(int error);

/// Throws WriteError for `step` failing with `error`: `what`, then the system's words for it.
[[noreturn]] void fail(WriteStep step, int error, const std::string& what);

/// Lets a test act just before `step`, then throws the injected error when `step` is the one
/// meant to fail.
void maybe_fault(const AtomicWriteOptions& options, WriteStep step, const std::string& what);

}  // namespace core::internal
