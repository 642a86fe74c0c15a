/** @file Replacing a file's content so that a crash or a failure leaves the old content or the new, never half. */
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "write_step.hpp"

namespace core::internal {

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

}  // namespace core::internal
