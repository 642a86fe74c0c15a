/** @file Why a path cannot be read as a file, in the words of an asset's error, before a library is handed it. */
#pragma once

#include <filesystem>
#include <string>

namespace gfx::internal {

/// Why `file` cannot be read as a regular file, as sys::why_unreadable() finds it, in the file
/// system's words ("No such file or directory", "it is a directory"); empty when it can.
std::string why_unreadable(const std::filesystem::path& file);

}  // namespace gfx::internal
