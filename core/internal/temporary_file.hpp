/** @file The temporary file a write fills before it is renamed into place, and the removal of those a crash left behind. */
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "tarvelune/system/file_descriptor.hpp"
#include "write_step.hpp"

namespace core::internal {

/// How many fresh names a write tries, where each one it draws may already be taken, before it
/// gives up: for its temporary file, and for a conflicting copy.
inline constexpr int CREATE_ATTEMPTS = 100;

/// Creates a temporary file of this write's own in `folder`, beside `target`, under a name no
/// other write has (created exclusively, never through a link); `tmp` gets its path and
/// `tmp_name` its name in the folder. `folder_error` is why the folder could not be opened, if
/// it could not: the failure is then said as this step's. Throws WriteError (create_temporary).
sys::FileDescriptor create_temporary(int folder, int folder_error, const std::filesystem::path& target,
                                     const AtomicWriteOptions& options, std::filesystem::path& tmp, std::string& tmp_name);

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

}  // namespace core::internal
