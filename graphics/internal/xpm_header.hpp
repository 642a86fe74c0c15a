/** @file The size an XPM file states, read as SDL_image's reader reads it, before that reader runs. */
#pragma once

#include <filesystem>
#include <optional>

namespace gfx::internal {

/// What an XPM file's first line says of its size.
struct XpmHeader {
    struct Size {
        int width = 0;
        int height = 0;
    };
    bool values_too_long = false;  ///< an XPM file whose first line is longer than any needs to be
    std::optional<Size> size;      ///< nothing for a file that is not XPM or states no size
};

/// Reads the first quoted string of an XPM file, wherever it stands, and its width and height
/// through the C library's sscanf "%d %d", exactly as SDL_image's XPM reader finds them. That
/// reader does not check the surface it asks for, so a size it could not have must be refused
/// before it runs.
XpmHeader read_xpm_header(const std::filesystem::path& file);

}  // namespace gfx::internal
