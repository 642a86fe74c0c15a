/*
 * Encodes an image as PNG by handing libpng one packed row at a time, so a single row buffer is
 * the only pixel copy made here. The unique_ptr closes the file on every way out, while libpng's
 * structs are destroyed by hand on each path.
 */
#include "tests/e2e/png_file.hpp"

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace e2e {

void write_png(const std::filesystem::path& path, const Image& image) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) throw std::runtime_error("cannot create " + path.string());

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A null png leaves info null too, and the destroy call accepts either, so one branch covers
    // both failures.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw std::runtime_error("libpng could not start");
    }
    // Three bytes per pixel without padding: pixel x = 2 fills bytes 6 to 8.
    std::vector<png_byte> row(std::size_t(image.width()) * 3);
    // libpng reports its errors by longjmp; nothing here with a destructor is made after this point.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("cannot write " + path.string());
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const Rgb colour = image.at(x, y);
            row[std::size_t(x) * 3] = png_byte(colour.r);
            row[std::size_t(x) * 3 + 1] = png_byte(colour.g);
            row[std::size_t(x) * 3 + 2] = png_byte(colour.b);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The last bytes may still sit in stdio's buffer, so a full disk can first show here; the
    // deleter's fclose result is discarded.
    if (std::fflush(file.get()) != 0) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace e2e
