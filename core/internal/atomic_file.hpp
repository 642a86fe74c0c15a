/** @file Replacing a file's content so that a crash or a failure leaves the old content or the new, never half. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tarvelune/core/file_descriptor.hpp"

namespace core {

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

/// The identity of the file open as `fd`. Throws std::system_error when the system cannot say.
FileIdentity identity_of(int fd);

/// What a write may replace, for a writer that must never write over another program's change.
struct ReplaceOnly {
    /// The file as this writer last read or wrote it; nothing when there was none. A file that is
    /// missing now is always fine to write.
    std::optional<FileIdentity> file;
    /// When the file is not `file` any more: the name, beside the real file (whose name it is
    /// given), under which the content is kept instead; `attempt` counts from 1 and goes up while
    /// the name is taken, since nothing is ever replaced there.
    std::function<std::string(const std::string& real_name, int attempt)> conflict_name;
    /// Whether a symbolic link at the path's last name is followed. When it is not, a link there
    /// is another file than `file`, so the content goes beside it under `conflict_name`: what a
    /// conflicting copy needs, which is never written through a link.
    bool follow_last_link = true;
};

/// The largest number of symbolic links followed from a save's path to its real file, as the
/// kernel allows when it resolves a path itself.
inline constexpr int MAX_LINK_HOPS = 40;

/// Where a write to a path really lands, found as the system walks a path, one name at a time.
struct RealFile {
    /// The path as messages show it: when its last name is a link, the end of the chain, each
    /// relative target taken from its link's own folder ("data/../sync/farm.json").
    std::filesystem::path path;
    FileDescriptor folder;  ///< the folder it is in, open for reading; none when `folder_error` says why not
    int folder_error = 0;   ///< why the folder could not be opened (it does not exist, say)
    std::string name;       ///< the file's name in that folder
};

/// Finds where a write to `path` lands, opening the folder of the file at the end of its links
/// (which may not exist yet). Every link on the way, in a folder or as the last name, is looked
/// at before it is followed, and one that belongs to another user (but root) is not followed
/// when its folder may be written by others or belongs to another user: such a link could lead
/// the save onto any file of this user's (the rule the kernel's protected_symlinks keeps in
/// world-writable folders, here in every folder). Throws WriteError (step create_temporary) for
/// such a link, and for a loop or a chain at the last name longer than MAX_LINK_HOPS. With
/// `follow_last_link` false, the last name is taken as it is, link or not.
RealFile find_real_file(const std::filesystem::path& path, bool follow_last_link = true);

/// Whether `name` is one of the temporary files a write to a file named `target_name` makes
/// ("historique.json.tmp-Ab12Cd"), or the single one older versions made ("historique.json.tmp").
bool is_temporary_of(std::string_view name, std::string_view target_name);

/// Removes the temporaries of `path` that a crash left beside the end of its links, and only
/// those that are certainly a write's own: a name is_temporary_of accepts, a regular file (not a
/// link) owned by this user with no other name, and a cut write: empty, or not ending with the
/// closing brace every whole save ends with. A user's copy kept under such a name holds a whole
/// farm and stays. Only for a caller that knows no live writer uses that file (it holds a
/// SaveLock); failures are ignored, the next start tries again.
void remove_stale_temporaries(const std::filesystem::path& path);

/// Creates the folder that will hold `file`, with its missing parents; an existing one is fine.
/// Throws WriteError naming the folder and the cause (a part that is a link to a missing place
/// is said as such); the links on the way are looked at as find_real_file does.
void create_parent_directories(const std::filesystem::path& file);

/// Writes `content` whole to a temporary file of its own beside the file (created exclusively,
/// so no other writer's file is ever written or renamed), syncs it, renames it over the file
/// and syncs the folder. When `path` is a symbolic link, the end of its chain is replaced and
/// the links stay. The folder must exist; it is opened once, and every step after is done in
/// that folder, so a link changed meanwhile never splits the write between two places. On
/// failure the file is as it was (but for a failed sync of the folder, which comes after the
/// rename), this write's temporary file is removed, and WriteError says which path failed and
/// why. The file is found by find_real_file, so a link another user planted is refused. Safe
/// to call from several threads at once.
///
/// With `only`, the file is looked at right before the rename: when it is there and is not
/// `only->file`, it is left alone and the content goes to a new file beside it under
/// `only->conflict_name` instead (never replacing anything there either).
Written write_file_atomically(const std::filesystem::path& path, std::string_view content,
                              const AtomicWriteOptions& options = {}, const ReplaceOnly* only = nullptr);

/// The same, with the content given as pieces written one after the other, so a caller that
/// keeps parts of the text apart need not join them into one more buffer first.
Written write_file_atomically(const std::filesystem::path& path, std::span<const std::string_view> pieces,
                              const AtomicWriteOptions& options = {}, const ReplaceOnly* only = nullptr);

}  // namespace core
