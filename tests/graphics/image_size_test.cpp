// Images too large to hold: each file below states a huge picture in a small header, as a damaged
// or hostile file can. Every format Image::load reads refuses it in one error naming the file and
// its size, before the picture's memory is taken; a picture of exactly the limit still loads.
#include "tarvelune/graphics/image.hpp"

#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cstdint>
#include <string>

#include "tests/support/files.hpp"

namespace {

// `bytes` bytes of `v`, least significant first (or most significant first, for big-endian).
std::string le(std::uint64_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xFF);
    return out;
}

std::string be(std::uint64_t v, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out += char((v >> (8 * i)) & 0xFF);
    return out;
}

const std::string SOME_PIXELS(64, '\0');  // far fewer than any header below claims

std::string png_chunk(const std::string& kind, const std::string& data) {
    const std::string body = kind + data;
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    return be(data.size(), 4) + body + be(crc, 4);
}

// The signature, the header of an 8-bit RGBA picture, and the start of its first rows.
std::string png(int w, int h) {
    const std::string row(std::size_t(4 * w + 1), '\0');
    std::string rows = row + row;
    uLongf size = compressBound(uLong(rows.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(rows.data()), uLong(rows.size()));
    packed.resize(size);
    return "\x89PNG\r\n\x1a\n" + png_chunk("IHDR", be(w, 4) + be(h, 4) + std::string("\x08\x06\0\0\0", 5)) +
           png_chunk("IDAT", packed);
}

std::string bitmap_info(int w, int h) {  // 32 bits a pixel, uncompressed
    return le(40, 4) + le(w, 4) + le(h, 4) + le(1, 2) + le(32, 2) + le(0, 4) + le(0, 4) + le(2835, 4) + le(2835, 4) +
           le(0, 4) + le(0, 4);
}

std::string bmp(int w, int h) {
    return "BM" + le(54 + SOME_PIXELS.size(), 4) + le(0, 4) + le(54, 4) + bitmap_info(w, h) + SOME_PIXELS;
}

std::string icon(int type, int w, int h) {  // the bitmap's own header gives the size; its height counts the mask
    const std::string info = bitmap_info(w, 2 * h);
    return le(0, 2) + le(type, 2) + le(1, 2) + std::string(4, '\0') + le(1, 2) + le(32, 2) +
           le(info.size() + SOME_PIXELS.size(), 4) + le(22, 4) + info + SOME_PIXELS;
}
std::string ico(int w, int h) { return icon(1, w, h); }
std::string cur(int w, int h) { return icon(2, w, h); }

std::string tga(int w, int h) {  // uncompressed, 32 bits a pixel
    return std::string("\0\0\x02", 3) + std::string(9, '\0') + le(w, 2) + le(h, 2) + "\x20\x08" + SOME_PIXELS;
}

std::string ppm(int w, int h) { return "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n" + SOME_PIXELS; }

std::string qoi(int w, int h) {
    return "qoif" + be(w, 4) + be(h, 4) + std::string("\x04\0", 2) + SOME_PIXELS + std::string("\0\0\0\0\0\0\0\x01", 8);
}

std::string gif(int w, int h) {  // a two-colour table, then one image as large as the screen
    return "GIF89a" + le(w, 2) + le(h, 2) + std::string("\x80\0\0", 3) + std::string("\0\0\0\xff\xff\xff", 6) + "," +
           le(0, 4) + le(w, 2) + le(h, 2) + std::string("\0\x02\x02\x4c\x01\0;", 7);
}

std::string pcx(int w, int h) {  // 8 bits, one plane
    std::string header = std::string("\x0a\x05\x01\x08", 4) + le(0, 4) + le(w - 1, 2) + le(h - 1, 2) + le(72, 2) +
                         le(72, 2) + std::string(48, '\0') + std::string("\0\x01", 2) + le(w, 2) + le(1, 2);
    header.resize(128, '\0');
    return header + SOME_PIXELS;
}

std::string lbm(int w, int h) {  // 8 planes, a palette, and the start of the body
    const std::string bmhd = be(w, 2) + be(h, 2) + be(0, 4) + "\x08" + std::string(3, '\0') + be(0, 2) + "\x0a\x0b" +
                             be(w, 2) + be(h, 2);
    const std::string form = "ILBM" + std::string("BMHD") + be(bmhd.size(), 4) + bmhd + "CMAP" + be(768, 4) +
                             std::string(768, '\0') + "BODY" + be(SOME_PIXELS.size(), 4) + SOME_PIXELS;
    return "FORM" + be(form.size(), 4) + form;
}

std::string jpg(int w, int h) {  // grey: quantisation table, frame, Huffman table, scan
    const std::string dqt = "\xff\xdb" + be(67, 2) + '\0' + std::string(64, '\x01');
    const std::string sof = "\xff\xc0" + be(11, 2) + "\x08" + be(h, 2) + be(w, 2) + std::string("\x01\x01\x11\0", 4);
    const std::string dht = "\xff\xc4" + be(20, 2) + '\0' + '\x01' + std::string(15, '\0') + '\0';
    const std::string sos = "\xff\xda" + be(8, 2) + std::string("\x01\x01\0\0\x3f\0", 6);
    return "\xff\xd8" + dqt + sof + dht + sos + SOME_PIXELS + "\xff\xd9";
}

std::string tif(int w, int h) {  // 8-bit grey in one PackBits strip of a few bytes
    const struct {
        int tag, type, value;
    } entries[] = {{256, 4, w}, {257, 4, h}, {258, 3, 8}, {259, 3, 32773}, {262, 3, 1},
                   {273, 4, 8 + 2 + 9 * 12 + 4}, {277, 3, 1}, {278, 4, h}, {279, 4, int(SOME_PIXELS.size())}};
    std::string ifd = le(9, 2);
    for (const auto& e : entries) ifd += le(e.tag, 2) + le(e.type, 2) + le(1, 4) + le(e.value, 4);
    return std::string("II*\0", 4) + le(8, 4) + ifd + le(0, 4) + SOME_PIXELS;
}

std::string webp(int w, int h) {  // a lossless bitstream's header: 14 bits each for width and height
    const std::string data = "\x2f" + le(std::uint64_t(w - 1) | std::uint64_t(h - 1) << 14, 4) + std::string(17, '\0');
    const std::string body = "WEBP" + std::string("VP8L") + le(data.size(), 4) + data;
    return "RIFF" + le(body.size(), 4) + body;
}

std::string xcf(int w, int h) { return std::string("gimp xcf file\0", 14) + be(w, 4) + be(h, 4) + be(0, 4) + SOME_PIXELS; }

std::string xpm(int w, int h) {
    return "/* XPM */\nstatic char *a[] = {\n\"" + std::to_string(w) + " " + std::to_string(h) +
           " 1 1\",\n\"  c #000000\",\n\"  \",\n};\n";
}

std::string xv(int w, int h) {
    return "P7 332\n#IMGINFO:\n#END_OF_COMMENTS\n" + std::to_string(w) + " " + std::to_string(h) + " 255\n" + SOME_PIXELS;
}

std::string svg(int w, int h) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width=")" + std::to_string(w) + R"(" height=")" +
           std::to_string(h) + R"("><rect width="10" height="10"/></svg>)";
}

long peak_memory_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

const std::string OVER_THE_LIMIT = "an image may hold";

// 20,000 × 20,000 pixels (1.5 GiB at 4 bytes each), or 16,000 × 16,000 where the format cannot
// say more; each loaded before with the memory of the whole picture, or failed only after taking
// it. A PNG or XPM file is refused for the size it states; the others when their decoder asks for
// the picture's memory.
TEST(ImageSize, AFileThatClaimsAHugePictureIsRefusedBeforeItsMemoryIsTaken) {
    const struct {
        const char* format;
        std::string (*bytes)(int, int);
        int side;
        std::string cause;  ///< a part of what() besides the file's name
    } cases[] = {
        {"png", png, 20000, "it is 20000 x 20000 pixels, more than the 67108864 (8192 x 8192) " + OVER_THE_LIMIT},
        {"xpm", xpm, 20000, "it is 20000 x 20000 pixels, more than the 67108864 (8192 x 8192) " + OVER_THE_LIMIT},
        {"bmp", bmp, 20000, "it is too large: decoding it needs 1526 MiB at once, more than the 256 MiB of the " +
                                std::string("67108864 pixels (8192 x 8192) ") + OVER_THE_LIMIT},
        {"ico", ico, 20000, OVER_THE_LIMIT},
        {"cur", cur, 20000, OVER_THE_LIMIT},
        {"tga", tga, 20000, OVER_THE_LIMIT},
        {"ppm", ppm, 20000, OVER_THE_LIMIT},
        {"gif", gif, 20000, OVER_THE_LIMIT},
        {"pcx", pcx, 20000, OVER_THE_LIMIT},
        {"lbm", lbm, 20000, OVER_THE_LIMIT},
        {"jpg", jpg, 20000, OVER_THE_LIMIT},
        {"tif", tif, 20000, OVER_THE_LIMIT},
        {"xcf", xcf, 20000, OVER_THE_LIMIT},
        {"xv", xv, 20000, OVER_THE_LIMIT},
        {"svg", svg, 20000, OVER_THE_LIMIT},
        {"qoi", qoi, 16000, OVER_THE_LIMIT},    // the format's own limit refuses 20,000 × 20,000
        {"webp", webp, 16000, OVER_THE_LIMIT},  // 16,384 on a side at most
    };
    support::ScratchDir dir("tarvelune-image-size");
    const long peak_before = peak_memory_kib();
    // The error is the whole report: no library adds its own lines on stderr.
    testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        const auto file = dir / (std::string("huge.") + c.format);
        support::write_file(file, c.bytes(c.side, c.side));
        try {
            const gfx::Image image = gfx::Image::load(file);
            ADD_FAILURE() << c.format << ": loaded, " << image.width() << " x " << image.height();
        } catch (const gfx::AssetError& error) {
            const std::string what = error.what();
            EXPECT_EQ(error.name(), file.string()) << c.format;
            EXPECT_NE(what.find(c.cause), std::string::npos) << c.format << ": " << what;
            EXPECT_EQ(what.find('\n'), std::string::npos) << c.format << ": " << what;
        }
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_LT(peak_memory_kib() - peak_before, 64 * 1024) << "KiB taken at the peak by files that were refused";
    // The cap on SDL's memory ends with the load.
    void* large = SDL_malloc(std::size_t(gfx::Image::MAX_PIXELS) * 4 + (1 << 20));
    EXPECT_NE(large, nullptr);
    SDL_free(large);
}

// The limit is the pixels' count, whatever their shape, and one row more is refused.
TEST(ImageSize, APictureOfExactlyTheLimitLoadsAndOneRowMoreDoesNot) {
    support::ScratchDir dir("tarvelune-image-size");
    support::write_file(dir / "limit.tga", tga(8192, 8192));
    const gfx::Image image = gfx::Image::load(dir / "limit.tga");
    EXPECT_EQ(image.width(), 8192);
    EXPECT_EQ(image.height(), 8192);
    const struct {
        const char* name;
        std::string bytes;
    } over[] = {{"over.tga", tga(8192, 8193)}, {"over.png", png(8192, 8193)}, {"over.xpm", xpm(8192, 8193)}};
    for (const auto& c : over) {
        support::write_file(dir / c.name, c.bytes);
        try {
            (void)gfx::Image::load(dir / c.name);
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const gfx::AssetError& error) {
            EXPECT_NE(std::string(error.what()).find(OVER_THE_LIMIT), std::string::npos) << c.name << ": " << error.what();
        }
    }
}

}  // namespace
