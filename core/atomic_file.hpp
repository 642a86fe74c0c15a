/** @file Replacing a file's content so that a crash or a failure leaves the old content or the new, never half. */
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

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
};

/// The largest number of symbolic links followed from a save's path to its real file, as the
/// kernel allows when it resolves a path itself.
inline constexpr int MAX_LINK_HOPS = 40;

/// Where a write to `path` really lands: when the last component is a symbolic link, the end of
/// its chain (a relative target is taken from the link's own folder), which may not exist yet.
/// Throws WriteError (step create_temporary) for a loop or a chain longer than MAX_LINK_HOPS.
std::filesystem::path resolve_links(const std::filesystem::path& path);

/// Whether `name` is one of the temporary files a write to a file named `target_name` makes
/// ("historique.json.tmp-Ab12Cd"), or the single one older versions made ("historique.json.tmp").
bool is_temporary_of(std::string_view name, std::string_view target_name);

/// Removes the regular files beside the end of `path`'s links that are temporaries of it: a
/// crash leaves them behind. Only for a caller that knows no live writer uses that file (it
/// holds a SaveLock); failures are ignored, the next start tries again.
void remove_stale_temporaries(const std::filesystem::path& path);

/// Creates the folder that will hold `file`, with its missing parents; an existing one is fine.
/// Throws WriteError naming the folder and the cause (a part that is a link to a missing place
/// is said as such).
void create_parent_directories(const std::filesystem::path& file);

/// Writes `content` whole to a temporary file of its own beside the file (created exclusively,
/// so no other writer's file is ever written or renamed), syncs it, renames it over the file
/// and syncs the folder. When `path` is a symbolic link, the end of its chain is replaced and
/// the links stay. The folder must exist. On failure the file is as it was (but for a failed
/// sync of the folder, which comes after the rename), this write's temporary file is removed,
/// and WriteError says which path failed and why. Safe to call from several threads at once.
void write_file_atomically(const std::filesystem::path& path, std::string_view content,
                           const AtomicWriteOptions& options = {});

/// The same, with the content given as pieces written one after the other, so a caller that
/// keeps parts of the text apart need not join them into one more buffer first.
void write_file_atomically(const std::filesystem::path& path, std::span<const std::string_view> pieces,
                           const AtomicWriteOptions& options = {});

}  // namespace core
