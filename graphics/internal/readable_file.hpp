/** @file Why a path cannot be read as a file, before a library is handed it. */
#pragma once

#include <filesystem>
#include <string>

namespace gfx::internal {

/// Why `file` cannot be read as a regular file, in the file system's words; empty when it can.
std::string why_unreadable(const std::filesystem::path& file);

}  // namespace gfx::internal
