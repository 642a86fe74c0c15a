/*
 * Turns rendered maps into comparable pictures and writes the TMX and atlas images such maps are
 * made of. A surface from the engine and the PNG from tmxrasterizer go through the same trimming,
 * so canvas size and placement drop out before the two are compared pixel by pixel. Map text is
 * built from the inside out: gids become a data element, that goes into a layer, and layers and
 * tilesets form the body of a map. The atlas image and its tileset element compute their size by
 * the same formula, so both must be given matching columns, rows, margin and spacing.
 */
#include "tests/maps/tiled_pictures.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "tarvelune/graphics/image.hpp"

namespace maps_test {
namespace {

// Cut to the drawn pixels, wholly transparent ones made all zero.
template <typename At>
Picture cut(int width, int height, At at) {
    // The box starts inside out, so the first drawn pixel sets all four sides, and x1 stays -1 if
    // there is none. With drawn pixels at (1, 1) and (2, 2) it ends as 1 to 2 both ways, a 2 by 2
    // picture.
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (at(x, y).a != 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                // Rows are visited from the top down, so the latest row with a drawn pixel is the
                // lowest and needs no max.
                y1 = y;
            }
    Picture out;
    // Nothing drawn gives a picture of 0 by 0, so two blank renderings count as the same whatever
    // their canvas.
    if (x1 < 0) return out;
    out.width = x1 - x0 + 1;
    out.height = y1 - y0 + 1;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const gfx::Rgba p = at(x, y);
            // Colour under zero alpha cannot be seen and may differ between renderers, so it is
            // wiped. Pixels are added row by row, the order Picture::at relies on.
            out.pixels.push_back(p.a == 0 ? gfx::Rgba{} : p);
        }
    return out;
}

std::string describe(gfx::Rgba p) {
    std::ostringstream out;
    // Without the casts the stream would print the bytes as characters.
    out << '(' << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ')';
    return out.str();
}

}  // namespace

Picture picture_of(const gfx::Surface& surface) {
    // The cut takes a function that reads a pixel, which lets it serve Surface and Image although
    // their accessors have different names.
    return cut(surface.width(), surface.height(), [&](int x, int y) { return surface.pixel_rgba(x, y); });
}

std::optional<std::string> without_tmxrasterizer() {
    // An empty result means the program can be run; a text is the reason it cannot, ready to be
    // shown by the caller.
    if (support::have_program("tmxrasterizer")) return std::nullopt;
    return "tmxrasterizer (Debian package tiled, which scripts/install-deps.sh installs) is not installed, so there "
           "is no picture of the map editor's to compare with";
}

Picture tiled_picture(const support::MapDir& dir, const std::string& map, double scale,
                      std::optional<std::int64_t> advance_ms) {
    std::ostringstream command;
    // The cd lets the map be named relative to the directory and puts tiled.png and the log there
    // too; it does not move the test's own process.
    command << "cd '" << dir.path().string() << "' && QT_QPA_PLATFORM=offscreen tmxrasterizer --no-smoothing";
    if (scale != 1.0) command << " --scale " << scale;
    if (advance_ms) command << " --advance-animations " << *advance_ms;
    command << " '" << map << "' tiled.png >tmxrasterizer.log 2>&1";
    // A picture left by an earlier call must go first, or a run that wrote none would be judged by
    // the old one. Removing a file that is not there is no error.
    std::filesystem::remove(dir.path() / "tiled.png");
    if (std::system(command.str().c_str()) != 0)
        throw std::runtime_error("tmxrasterizer failed on " + map + ": " +
                                 support::read_file_or_empty(dir.path() / "tmxrasterizer.log"));
    const gfx::Image image = gfx::Image::load(dir.path() / "tiled.png");
    return cut(image.width(), image.height(), [&](int x, int y) { return image.pixel(x, y); });
}

testing::AssertionResult same_picture(const Picture& engine, const Picture& tiled, int tolerance) {
    // Sizes are settled first because the loop below reads both pictures with the same
    // coordinates, which would run past the end of a smaller one.
    if (engine.width != tiled.width || engine.height != tiled.height)
        return testing::AssertionFailure() << "the engine's picture is " << engine.width << " x " << engine.height
                                           << ", the editor's " << tiled.width << " x " << tiled.height;
    int differing = 0;
    std::ostringstream first;
    for (int y = 0; y < engine.height; ++y)
        for (int x = 0; x < engine.width; ++x) {
            const gfx::Rgba e = engine.at(x, y), t = tiled.at(x, y);
            // A difference equal to the tolerance still passes: with 2, values 10 and 12 match and
            // 10 and 13 do not.
            const auto off = [&](std::uint8_t a, std::uint8_t b) { return std::abs(int(a) - int(b)) > tolerance; };
            // Drawn against not drawn counts as a difference whatever the tolerance, so alpha 0
            // against 2 fails even with a tolerance of 5.
            const bool differs = (e.a == 0) != (t.a == 0) || off(e.r, t.r) || off(e.g, t.g) || off(e.b, t.b) || off(e.a, t.a);
            if (!differs) continue;
            // Every differing pixel is counted, but only the first eight are written out, to keep
            // the message short.
            if (++differing <= 8) first << "\n  (" << x << ", " << y << "): engine " << describe(e) << ", editor " << describe(t);
        }
    if (differing == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << differing << " of " << engine.width * engine.height
                                       << " pixels differ by more than " << tolerance << ", the first:" << first.str();
}

std::string layer_data(const std::vector<std::uint32_t>& gids, const std::string& encoding) {
    // CSV holds the gids as text; the other encodings start from the gids as raw words, and
    // compression comes before base64, since compressed bytes could not stand in XML.
    if (encoding == "csv") return "<data encoding=\"csv\">" + support::csv(gids) + "</data>";
    const std::string words = support::words_bytes(gids);
    if (encoding == "base64") return "<data encoding=\"base64\">" + support::base64(words) + "</data>";
    // Whatever is neither zlib nor gzip here is packed as zstd, while the name itself goes into
    // the attribute, so the argument must be one of the listed encodings.
    const std::string packed = encoding == "zlib"   ? support::zlib_bytes(words)
                               : encoding == "gzip" ? support::gzip_bytes(words)
                                                    : support::zstd_bytes(words);
    return "<data encoding=\"base64\" compression=\"" + encoding + "\">" + support::base64(packed) + "</data>";
}

std::string tile_layer(int id, const std::string& name, int width, int height, const std::vector<std::uint32_t>& gids,
                       const std::string& attributes, const std::string& encoding) {
    // The name and the extra attributes are inserted as they are, so they must already be valid
    // XML, and gids must hold width times height entries, row by row.
    return "<layer id=\"" + std::to_string(id) + "\" name=\"" + name + "\" width=\"" + std::to_string(width) +
           "\" height=\"" + std::to_string(height) + "\" " + attributes + ">" + layer_data(gids, encoding) + "</layer>\n";
}

std::string tmx_map(int width, int height, const std::string& body, const std::string& attributes, int tile_width,
                    int tile_height) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" tiledversion=\"1.8.2\" "
           "orientation=\"isometric\" renderorder=\"right-down\" width=\"" +
           std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" tilewidth=\"" +
           std::to_string(tile_width) + "\" tileheight=\"" + std::to_string(tile_height) +
           "\" infinite=\"0\" nextlayerid=\"99\" nextobjectid=\"99\" " + attributes + ">\n" + body + "</map>\n";
}

std::string atlas_tileset(std::uint32_t first_gid, const std::string& name, const std::string& image, int tile_width,
                          int tile_height, int count, int columns, int margin, int spacing, const std::string& inner,
                          const std::string& attributes) {
    // Rounded up, so a last row only partly filled counts: 5 tiles on 2 columns give (5 + 1) / 2 =
    // 3 rows. There must be at least one column.
    const int rows = (count + columns - 1) / columns;
    // Spacing lies between tiles only, hence one fewer than the columns: 2 columns of 16 with
    // margin 1 and spacing 2 make 2 + 32 + 2 = 36.
    const int width = 2 * margin + columns * tile_width + (columns - 1) * spacing;
    const int height = 2 * margin + rows * tile_height + (rows - 1) * spacing;
    return "<tileset firstgid=\"" + std::to_string(first_gid) + "\" name=\"" + name + "\" tilewidth=\"" +
           std::to_string(tile_width) + "\" tileheight=\"" + std::to_string(tile_height) + "\" tilecount=\"" +
           std::to_string(count) + "\" columns=\"" + std::to_string(columns) + "\" margin=\"" + std::to_string(margin) +
           "\" spacing=\"" + std::to_string(spacing) + "\" " + attributes + ">\n" + inner + "<image source=\"" + image +
           "\" trans=\"ff00ff\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
           "\"/>\n</tileset>\n";
}

std::filesystem::path write_pattern_atlas(const support::MapDir& dir, const std::string& name, int columns, int rows,
                                          int tile_width, int tile_height, int margin, int spacing, bool soft,
                                          int seed) {
    const int width = 2 * margin + columns * tile_width + (columns - 1) * spacing;
    const int height = 2 * margin + rows * tile_height + (rows - 1) * spacing;
    return dir.write_image(name, width, height, [=](int x, int y) -> std::uint32_t {
        const int cx = x - margin, cy = y - margin;
        // Negative offsets are tested first because their remainder would be negative and pass for
        // a place in a tile. With margin 1, tiles of 16 and spacing 2, x = 17 gives offset 16 and
        // is spacing, while x = 19 gives 18 and starts column 1. The last two tests catch the far
        // margin, where the remainder starts again from 0.
        if (cx < 0 || cy < 0 || cx % (tile_width + spacing) >= tile_width || cy % (tile_height + spacing) >= tile_height ||
            cx / (tile_width + spacing) >= columns || cy / (tile_height + spacing) >= rows)
            return 0xFFFF00FFu;
        const int tile = cy / (tile_height + spacing) * columns + cx / (tile_width + spacing);
        const int lx = cx % (tile_width + spacing), ly = cy % (tile_height + spacing);
        // A diamond on the bottom, half as high as wide, and a post up the middle.
        const double half = tile_width / 2.0, quarter = tile_width / 4.0;
        // The half pixel measures from pixel centres, which keeps the shape symmetric: in a tile
        // 64 wide, columns 31 and 32 are both 0.5 from the middle.
        const double dx = std::abs(lx + 0.5 - half) / half;
        // The centre lies a quarter of the width above the bottom: for a tile of 64 by 64 that is
        // 48, so the diamond fills the rows from 32 down.
        const double dy = std::abs(ly + 0.5 - (tile_height - quarter)) / quarter;
        const double post = std::abs(lx + 0.5 - half);
        std::uint32_t alpha = 0;
        // The sum of the two scaled distances is 1 on the diamond's edge, so the soft rim is its
        // outer fifth.
        if (dx + dy <= 1.0) alpha = soft && dx + dy > 0.8 ? 170 : 255;
        else if (ly < tile_height - quarter && post < tile_width / 8.0) alpha = soft && post > tile_width / 16.0 ? 120 : 255;
        if (alpha == 0) return 0;
        // Each channel wraps at 256. As 5 and 7 are odd, red and green alone tell apart any two
        // pixels of one tile up to 256 on a side; the tile number shifts all three channels.
        const std::uint32_t r = std::uint32_t(lx * 5 + tile * 37 + seed * 11) & 0xFF;
        const std::uint32_t g = std::uint32_t(ly * 7 + tile * 91) & 0xFF;
        const std::uint32_t b = std::uint32_t((lx ^ (ly * 3)) + tile * 53 + seed * 29) & 0xFF;
        return alpha << 24 | r << 16 | g << 8 | b;
    });
}

std::vector<std::uint32_t> turned_cells(const std::vector<std::uint32_t>& gids, int width, int height, int quarters) {
    std::vector<std::uint32_t> cells = gids;
    // This brings any count into 0 to 3, negative ones too: -1 becomes 3 and 5 becomes 1.
    for (int q = 0; q < ((quarters % 4) + 4) % 4; ++q) {
        // A quarter: (x, y) of a width × height map to (y, width - 1 - x) of one height wide.
        std::vector<std::uint32_t> next(cells.size());
        // Cells 1 2 3 over 4 5 6, 3 wide and 2 high, become 3 6, then 2 5, then 1 4, 2 wide and 3
        // high. The gids move unchanged, flip flags included.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                next[std::size_t(width - 1 - x) * std::size_t(height) + std::size_t(y)] =
                    cells[std::size_t(y) * std::size_t(width) + std::size_t(x)];
        cells = std::move(next);
        // The turned map has its sides exchanged, and the next quarter must index it by the new
        // width.
        std::swap(width, height);
    }
    return cells;
}

}  // namespace maps_test
