/** @file A map or tileset file read whole, and which of Tiled's formats it is in. */
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace maps::internal {

/// A file's path, as asked for, and its bytes.
struct SourceFile {
    std::filesystem::path path;  ///< as the caller or the naming file gave it
    std::string text;            ///< every byte
};

/// Reads `path` whole into a SourceFile; the cause, in a few words, when it cannot: it does not
/// exist, is no plain file (a folder, a FIFO, a device), is larger than MAX_FILE_BYTES, or cannot
/// be read.
std::optional<std::string> read_source(const std::filesystem::path& path, SourceFile& out);

/// Tiled's two formats.
enum class Format { xml, json };

/// The format a text is in, by its first character past a byte order mark and white space: '<'
/// for XML, '{' for JSON; nothing for anything else.
std::optional<Format> format_of(std::string_view text);

/// `relative` as named in `file`: taken from the folder `file` is in (kept as it is when absolute).
std::filesystem::path beside(const std::filesystem::path& file, std::string_view relative);

}  // namespace maps::internal
