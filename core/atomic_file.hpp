/** @file Replacing a file's content so that a crash or a failure leaves the old content or the new, never half. */
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace core {

/// The steps of an atomic write, in order.
enum class WriteStep { create_temporary, write, sync_file, close, rename, sync_directory };

/// Makes one step fail with `error` (an errno value) as the system would have. At `write`,
/// the first `after_bytes` bytes are really written first.
struct WriteFault {
    WriteStep step;
    int error;
    std::size_t after_bytes = 0;
};

struct AtomicWriteOptions {
    bool sync = true;                 ///< fsync the file and its directory; off only to measure the rest
    std::optional<WriteFault> fault;  ///< for tests: an injected failure
};

/// The one temporary name used beside `path` ("historique.json.tmp"), so a leftover from a
/// killed process is replaced next time rather than piling up.
std::filesystem::path temporary_path(const std::filesystem::path& path);

/// Writes `content` whole to the temporary file, syncs it, renames it over `path` and syncs
/// the directory. The directory must exist. On failure the file at `path` is as it was (but
/// for a failed sync of the directory, which comes after the rename), the temporary file is
/// removed, and std::system_error carries the system's reason.
void write_file_atomically(const std::filesystem::path& path, std::string_view content,
                           const AtomicWriteOptions& options = {});

/// The same, with the content given as pieces written one after the other, so a caller that
/// keeps parts of the text apart need not join them into one more buffer first.
void write_file_atomically(const std::filesystem::path& path, std::span<const std::string_view> pieces,
                           const AtomicWriteOptions& options = {});

}  // namespace core
