/** @file Reading a whole file in one call. */
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace core {

/// The whole content of the file at `path`, or nothing when there is no such file. Throws
/// std::system_error with the system's reason when it exists but cannot be read (a directory,
/// no permission, an I/O error).
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace core
