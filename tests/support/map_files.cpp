/*
 * Makes the images and encoded layer data that map tests feed in, and tells an engine::TileMap as
 * text for comparing. write_atlas() only decides a pixel's colour and leaves the PNG to
 * write_image(). Layer data passes through a chain: words_bytes() packs the cells, a compressor
 * may shrink them, base64() makes the result printable; csv() takes the words directly. describe()
 * walks the map from the outside in, and properties(), objects() and layers() append to its one
 * stream, handing a deeper indent to what they nest.
 */
#include "tests/support/map_files.hpp"

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <variant>

#include <png.h>
#include <zlib.h>
#include <zstd.h>

namespace support {
namespace fs = std::filesystem;

// The id is split over the channels: its remainder by 4 steps red, the next factor of 4 steps
// green, and each full 16 steps blue. Tile 21 gives 1, 1 and 1, so red 90, green 90, blue 30:
// 0xFF5A5A1E.
std::uint32_t tile_colour(int id) {
    // Distinct, opaque, and far from magenta.
    return 0xFF000000u | std::uint32_t(40 + 50 * (id % 4)) << 16 | std::uint32_t(30 + 60 * (id / 4 % 4)) << 8 |
           std::uint32_t(20 + 10 * (id / 16));
}

fs::path MapDir::write(const std::string& name, const std::string& content) const {
    // `name` has to be relative: an absolute one would replace the scratch folder in this join
    // instead of landing inside it.
    const fs::path file = path() / name;
    write_file(file, content);
    return file;
}

fs::path MapDir::write_atlas(const std::string& name, int columns, int rows, int tile_width, int tile_height, int margin,
                             int spacing) const {
    // Spacing lies only between tiles, hence one gap fewer than columns: 3 columns of 16 pixels
    // with margin 1 and spacing 2 make 2 + 48 + 4 = 54.
    const int width = 2 * margin + columns * tile_width + (columns - 1) * spacing;
    const int height = 2 * margin + rows * tile_height + (rows - 1) * spacing;
    return write_image(name, width, height, [&](int x, int y) {
        const int cx = x - margin, cy = y - margin;
        // The sign tests come first because division truncates towards zero, which would count a
        // left margin pixel at cx = -1 as column 0. The remainders rule out the gaps. The column
        // and row limits keep the far margin magenta: with 3 columns of 16, margin 1 and no
        // spacing, x = 49 gives cx = 48, remainder 0, but column 3.
        if (cx >= 0 && cy >= 0 && cx % (tile_width + spacing) < tile_width && cy % (tile_height + spacing) < tile_height &&
            cx / (tile_width + spacing) < columns && cy / (tile_height + spacing) < rows)
            return tile_colour(cy / (tile_height + spacing) * columns + cx / (tile_width + spacing));
        return 0xFFFF00FFu;
    });
}

fs::path MapDir::write_image(const std::string& name, int width, int height,
                             const std::function<std::uint32_t(int x, int y)>& argb) const {
    std::vector<png_byte> rgba(std::size_t(width) * std::size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // `argb` is called once per pixel, row by row from the top left.
            const std::uint32_t colour = argb(x, y);
            png_byte* p = &rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
            // From 0xAARRGGBB to the byte order R, G, B, A that PNG_FORMAT_RGBA names; the cast
            // keeps just the low 8 bits, so no masks are needed.
            p[0] = png_byte(colour >> 16);
            p[1] = png_byte(colour >> 8);
            p[2] = png_byte(colour);
            p[3] = png_byte(colour >> 24);
        }
    png_image png{};
    // libpng rejects a png_image without this version, and needs the rest zeroed to begin with.
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(width);
    png.height = png_uint_32(height);
    png.format = PNG_FORMAT_RGBA;
    const fs::path file = path() / name;
    // `name` may hold subfolders, which libpng does not create when it opens the file.
    fs::create_directories(file.parent_path());
    // The zeros ask for no conversion to 8 bits and for tightly packed rows, as filled above. On
    // failure libpng leaves its reason in png.message.
    if (!png_image_write_to_file(&png, file.c_str(), 0, rgba.data(), 0, nullptr))
        throw std::runtime_error("cannot write " + file.string() + ": " + png.message);
    return file;
}

// Shifting instead of copying memory gives the same bytes on any host: 0x80000001 becomes 01 00 00
// 80.
std::string words_bytes(const std::vector<std::uint32_t>& words) {
    std::string out;
    for (const std::uint32_t w : words)
        for (int shift = 0; shift < 32; shift += 8) out.push_back(char(w >> shift & 0xFF));
    return out;
}

namespace {

// `window_bits` picks the wrapper as well as the window: 15 gives a zlib stream, and 16 more gives
// a gzip one.
std::string deflate_with(std::string_view bytes, int window_bits) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib could not start");
    // Room for the whole result up front, since deflate() is called just once below; the bound
    // depends on the settings made by deflateInit2().
    std::string out(deflateBound(&z, uLong(bytes.size())) + 32, '\0');
    // zlib's input pointer is not const by default, though deflate() does not write through it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int status = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    // Thrown only after deflateEnd(), so that zlib's state is freed on failure too. Anything but
    // Z_STREAM_END means the stream was not completed in the one call.
    if (status != Z_STREAM_END) throw std::runtime_error("zlib could not compress");
    return out;
}

}  // namespace

std::string zlib_bytes(std::string_view bytes) { return deflate_with(bytes, 15); }
std::string gzip_bytes(std::string_view bytes) { return deflate_with(bytes, 15 + 16); }

std::string zstd_bytes(std::string_view bytes) {
    std::string out(ZSTD_compressBound(bytes.size()), '\0');
    const std::size_t size = ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), 3);
    // Size and error code share one return value, so it must be tested before it is used as a
    // length.
    if (ZSTD_isError(size)) throw std::runtime_error("zstd could not compress");
    out.resize(size);
    return out;
}

// Three bytes become four characters of 6 bits each, and '=' stands in for those a short last
// group lacks. "Ma" gives the group 0x4D6100, whose parts 19, 22 and 4 are T, W and E: "TWE=".
// Empty input gives an empty string.
std::string base64(std::string_view bytes) {
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Through uint8_t first: where char is signed, a byte from 0x80 up would otherwise spread
        // its sign over the group's upper bits.
        std::uint32_t group = std::uint32_t(std::uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) group |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) group |= std::uint8_t(bytes[i + 2]);
        out += ALPHABET[group >> 18 & 63];
        out += ALPHABET[group >> 12 & 63];
        out += i + 1 < bytes.size() ? ALPHABET[group >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? ALPHABET[group & 63] : '=';
    }
    return out;
}

// Words are written as unsigned decimals, flag bits included: 0x80000001 is 2147483649. There is
// no trailing comma or line break.
std::string csv(const std::vector<std::uint32_t>& words) {
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) out.append(i == 0 ? "" : ",").append(std::to_string(words[i]));
    return out;
}

namespace {

// Alpha comes first, then red, green and blue, two hex digits each; "none" keeps an unset colour
// apart from a transparent one.
std::string colour(const std::optional<gfx::Rgba>& c) {
    if (!c) return "none";
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", c->a, c->r, c->g, c->b);
    return text;
}

// Paths are made relative by their text alone, without touching the disk, so maps kept in
// different scratch folders can read the same. An empty path shows as "-".
std::string shown(const fs::path& path, const fs::path& root) {
    return path.empty() ? "-" : path.lexically_relative(root).string();
}

void properties(std::ostream& out, const engine::Properties& list, const std::string& indent, const fs::path& root) {
    for (const engine::Property& p : list) {
        out << indent << "property \"" << p.name << "\" (" << p.custom_type << ") = ";
        // Each branch writes the type's name before the value, as an int 1 and a bool true would
        // both print as 1. The last branch takes whatever is not listed, so a new alternative
        // without `members` fails to compile here.
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::string>) out << "string \"" << v << "\"\n";
                else if constexpr (std::is_same_v<T, std::int64_t>) out << "int " << v << "\n";
                else if constexpr (std::is_same_v<T, double>) out << "float " << v << "\n";
                else if constexpr (std::is_same_v<T, bool>) out << "bool " << v << "\n";
                else if constexpr (std::is_same_v<T, gfx::Rgba>) out << "color " << colour(v) << "\n";
                else if constexpr (std::is_same_v<T, engine::FileProperty>) out << "file " << shown(v.path, root) << "\n";
                else if constexpr (std::is_same_v<T, engine::ObjectProperty>) out << "object " << v.id << "\n";
                else {
                    // A class ends its own line, then its members follow as properties one step
                    // further in, to whatever depth they nest.
                    out << "class\n";
                    properties(out, v.members, indent + "  ", root);
                }
            },
            p.value);
    }
}

// The flips follow the gid as letters in a fixed order: gid 5 flipped horizontally and diagonally
// is "5hd".
std::string cell(engine::Cell c) {
    std::string out = std::to_string(c.gid);
    if (c.flip_horizontal) out += 'h';
    if (c.flip_vertical) out += 'v';
    if (c.flip_diagonal) out += 'd';
    return out;
}

void objects(std::ostream& out, const std::vector<engine::MapObject>& list, const std::string& indent, const fs::path& root) {
    for (const engine::MapObject& o : list) {
        // Enums go out as their numbers, so reordering the enumerators changes this text.
        out << indent << "object " << o.id << " \"" << o.name << "\" type \"" << o.type << "\" shape " << int(o.shape)
            << " at " << o.position.x << "," << o.position.y << " size " << o.width << "x" << o.height << " rotation "
            << o.rotation << " visible " << o.visible << " tile " << cell(o.tile) << " points";
        for (const auto& p : o.points) out << " " << p.x << "," << p.y;
        // The five style flags are printed without separators, bold first and kerning last: bold
        // text with kerning reads 10001.
        const engine::ObjectText& t = o.text;
        out << " text \"" << t.text << "\" " << t.font_family << " " << t.pixel_size << " wrap " << t.wrap << " "
            << colour(t.color) << " " << t.bold << t.italic << t.underline << t.strikeout << t.kerning << " align "
            << int(t.horizontal) << int(t.vertical) << "\n";
        properties(out, o.properties, indent + "  ", root);
    }
}

void layers(std::ostream& out, const std::vector<engine::Layer>& list, const std::string& indent, const fs::path& root) {
    for (const engine::Layer& l : list) {
        // The kind of layer is shown as the index of the alternative `content` holds.
        out << indent << "layer " << l.content.index() << " \"" << l.name << "\" id " << l.id << " type \"" << l.type
            << "\" visible " << l.visible << " opacity " << l.opacity << " tint " << colour(l.tint) << " offset "
            << l.offset.x << "," << l.offset.y << " parallax " << l.parallax.x << "," << l.parallax.y << "\n";
        properties(out, l.properties, indent + "  ", root);
        if (const auto* tiles = l.tiles()) {
            const engine::CellRect b = tiles->bounds();
            out << indent << "  cells " << b.x << "," << b.y << " " << b.width << "x" << b.height << " grows "
                << tiles->grows() << "\n";
            // Rows start at the bounds' own y, not at 0, and carry their number, so a shifted
            // layer does not read the same as an unshifted one. Bounds of no height give no rows.
            for (int y = b.y; y < b.y + b.height; ++y) {
                out << indent << "  row " << y << ":";
                for (const engine::Cell c : tiles->row(y)) out << " " << cell(c);
                out << "\n";
            }
        } else if (const auto* group = l.objects()) {
            out << indent << "  order " << int(group->order) << " color " << colour(group->color) << "\n";
            objects(out, group->objects, indent + "  ", root);
        } else if (const auto* image = l.image()) {
            out << indent << "  image " << shown(image->image_source, root) << " read " << (image->image != nullptr)
                << " trans " << colour(image->transparent_color) << " repeat " << image->repeat_x << image->repeat_y << "\n";
        } else if (const auto* inner = l.group()) {
            // Inner layers repeat this whole format, and the indent alone shows which group they
            // belong to.
            layers(out, inner->layers, indent + "  ", root);
        }
    }
}

}  // namespace

// Properties directly follow the line of what owns them, one step further in.
std::string describe(const engine::TileMap& map, const fs::path& root) {
    std::ostringstream out;
    out << "map " << map.width << "x" << map.height << " tiles " << map.tile_width << "x" << map.tile_height
        << " infinite " << map.infinite << " order " << int(map.render_order) << " background "
        << colour(map.background) << " parallax origin " << map.parallax_origin.x << "," << map.parallax_origin.y
        << " type \"" << map.type << "\"\n";
    properties(out, map.properties, "  ", root);
    for (const engine::Tileset& t : map.tilesets) {
        // For an image, only its path and whether it is present are told, not its pixels.
        out << "tileset \"" << t.name << "\" type \"" << t.type << "\" first " << t.first_gid << " tiles " << t.tile_width
            << "x" << t.tile_height << " margin " << t.margin << " spacing " << t.spacing << " columns " << t.columns
            << " count " << t.tile_count << " offset " << t.tile_offset.x << "," << t.tile_offset.y << " alignment "
            << int(t.object_alignment) << " image " << shown(t.image_source, root) << " read " << (t.image != nullptr)
            << " trans " << colour(t.transparent_color) << " source " << shown(t.source, root) << "\n";
        properties(out, t.properties, "  ", root);
        for (const engine::TileData& d : t.tiles) {
            out << "  tile " << d.id << " type \"" << d.type << "\" probability " << d.probability << " image "
                << shown(d.image_source, root) << " frames";
            for (const auto& f : d.animation) out << " " << f.tile_id << ":" << f.duration_ms;
            out << "\n";
            properties(out, d.properties, "    ", root);
            objects(out, d.collision, "    ", root);
        }
    }
    layers(out, map.layers, "", root);
    // Only heights other than 0 get a line, so a flat map adds nothing, and maps whose height
    // grids differ merely in surrounding zeros read alike.
    const engine::CellRect h = map.heights.bounds();
    for (int y = h.y; y < h.y + h.height; ++y)
        for (int x = h.x; x < h.x + h.width; ++x)
            if (map.heights.at(x, y) != 0) out << "height " << x << "," << y << " " << map.heights.at(x, y) << "\n";
    return out.str();
}

// Asks the shell, whose `command -v` reports by exit status and needs no separate tool; its output
// is thrown away to keep the test log quiet.
bool have_program(const std::string& program) {
    const std::string command = "command -v " + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

}  // namespace support
