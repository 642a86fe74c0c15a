/*
 * Copies a surface pixel by pixel into a packed RGBA buffer, has libpng write that to a sibling
 * file, then renames it over the target. Failures go through refuse(), which throws, so nothing
 * after a call to it runs.
 */
#include "tarvelune/graphics/png_file.hpp"

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include <png.h>

#include "tarvelune/graphics/error.hpp"

namespace gfx {
namespace {

[[noreturn]] void refuse(const std::filesystem::path& file, const std::string& cause) {
    throw Error("cannot write \"" + file.string() + "\": " + cause);
}

}  // namespace

void write_png(const Surface& surface, const std::filesystem::path& file) {
    const int width = surface.width();
    const int height = surface.height();
    if (width <= 0 || height <= 0) refuse(file, "the picture has no pixels");
    std::vector<png_byte> rgba(std::size_t(width) * std::size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgba p = surface.pixel_rgba(x, y);
            // Rows are packed without padding, four bytes a pixel: in a picture 10 wide, pixel (3,
            // 2) starts at byte (2 * 10 + 3) * 4 = 92.
            png_byte* out = &rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
            out[0] = p.r;
            out[1] = p.g;
            out[2] = p.b;
            out[3] = p.a;
        }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(width);
    png.height = png_uint_32(height);
    png.format = PNG_FORMAT_RGBA;
    // Beside its place, then renamed over it: a full disk leaves the old file or none.
    std::filesystem::path partial = file;
    partial += ".part";
    if (!png_image_write_to_file(&png, partial.c_str(), 0, rgba.data(), 0, nullptr)) {
        // libpng's own message is preferred; errno is the fallback, and is read before
        // std::remove() can change it.
        const std::string cause = png.message[0] != '\0' ? png.message : std::generic_category().message(errno);
        std::remove(partial.c_str());
        refuse(file, cause);
    }
    std::error_code error;
    std::filesystem::rename(partial, file, error);
    if (error) {
        std::remove(partial.c_str());
        refuse(file, error.message());
    }
}

}  // namespace gfx
