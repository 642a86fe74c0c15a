/** @file The error of a map or tileset file that cannot be read. */
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "tarvelune/graphics/asset_error.hpp"

namespace maps {

/// A map or tileset file could not be read. what() is one line naming the file, the place in
/// it when the format gives one, and what is wrong:
///
///     cannot load "maps/town.tmx": line 7, column 3: unknown compression "lz4" for layer "ground"
///
/// The file named is the one at fault: a tileset file's own fault names the tileset file, a
/// tileset file that cannot be opened names the map that asks for it, at the place it does.
class MapError : public gfx::AssetError {
public:
    /// `cause` in `file` at `line` and `column` (both from 1; 0 for a fault with no place).
    MapError(std::filesystem::path file, std::size_t line, std::size_t column, std::string cause);

    const std::filesystem::path& file() const noexcept { return _file; }  ///< the file at fault
    std::size_t line() const noexcept { return _line; }      ///< from 1; 0 when the fault has no place
    std::size_t column() const noexcept { return _column; }  ///< from 1, in characters; 0 when the fault has no place
    const std::string& cause() const noexcept { return _cause; }  ///< what is wrong, without the file and place

private:
    std::filesystem::path _file;
    std::size_t _line;
    std::size_t _column;
    std::string _cause;
};

}  // namespace maps
