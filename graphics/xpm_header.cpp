/*
 * Reads an XPM image's width and height from its first quoted string, without decoding the
 * picture. A file that cannot be opened or is no XPM gives a header with no size filled in.
 */
#include "internal/xpm_header.hpp"

#include <cstdio>
#include <string>

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_image.h>

namespace gfx::internal {

XpmHeader read_xpm_header(const std::filesystem::path& file) {
    // "<width> <height> <colours> <characters a pixel> [<hot spot>] [XPMEXT]" and spaces.
    constexpr std::size_t LONGEST_VALUES = 4096;
    XpmHeader header;
    SDL_RWops* stream = SDL_RWFromFile(file.c_str(), "rb");
    if (stream == nullptr) return header;
    std::string values;
    const bool xpm = IMG_isXPM(stream) != 0;  // leaves the stream at the start
    bool inside = false;
    bool closed = false;
    char c = 0;
    while (xpm && !closed && values.size() <= LONGEST_VALUES && SDL_RWread(stream, &c, 1, 1) == 1) {
        // Tested before `inside` is updated, so the opening quote does not count as the closing
        // one.
        closed = inside && c == '"';
        if (inside && !closed) values += c;
        inside = inside || c == '"';
    }
    SDL_RWclose(stream);
    // 4096 characters still pass; the 4097th ends the loop.
    header.values_too_long = values.size() > LONGEST_VALUES;
    XpmHeader::Size size;
    if (!header.values_too_long && std::sscanf(values.c_str(), "%d %d", &size.width, &size.height) == 2) header.size = size;
    return header;
}

}  // namespace gfx::internal
