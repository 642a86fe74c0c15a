/** @file Where a write to a path really lands: its symbolic links followed one name at a time, none planted by another user. */
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "tarvelune/system/file_descriptor.hpp"
#include "write_step.hpp"

namespace core::internal {

/// The largest number of symbolic links followed from a save's path to its real file, as the
/// kernel allows when it resolves a path itself.
inline constexpr int MAX_LINK_HOPS = 40;

/// Where a write to a path really lands, found as the system walks a path, one name at a time.
struct RealFile {
    /// The path as messages show it: when its last name is a link, the end of the chain, each
    /// relative target taken from its link's own folder ("data/../sync/farm.json").
    std::filesystem::path path;
    sys::FileDescriptor folder;  ///< the folder it is in, open for reading; none when `folder_error` says why not
    int folder_error = 0;        ///< why the folder could not be opened (it does not exist, say)
    std::string name;            ///< the file's name in that folder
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

/// What a symbolic link holds, as written in it; nothing when `name` in `folder` is not a
/// readable link. An empty name reads the link `folder` itself is open on (O_PATH).
std::optional<std::filesystem::path> link_target(int folder, const char* name);

/// Opens `folder` for reading as the system would reach it, one name at a time from the root or
/// the working folder, with every link on the way looked at, as find_real_file does, before it
/// is followed. On a name that is missing or cannot be passed, returns nothing and sets `error`.
sys::FileDescriptor open_folder(const std::filesystem::path& folder, int& error);

}  // namespace core::internal
