#include "internal/tmx.hpp"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "internal/layer_data.hpp"
#include "internal/refusal.hpp"
#include "internal/tiled_values.hpp"
#include "internal/named_files.hpp"
#include "tarvelune/maps/map_error.hpp"
#include "tarvelune/maps/tiled.hpp"

namespace maps::internal {
namespace {

using Node = pugi::xml_node;

std::string element(Node node) { return "<" + std::string(node.name()) + ">"; }

// "layer "ground"" and the like, to begin a message about a layer, a tileset or an object.
std::string named(std::string_view what, Node node) {
    const std::string_view name = node.attribute("name").value();
    return name.empty() ? std::string(what) : std::string(what) + " " + in_quotes(name);
}

bool is_layer(Node node) {
    const std::string_view name = node.name();
    return name == "layer" || name == "objectgroup" || name == "imagelayer" || name == "group";
}

// Reads one XML file of Tiled's: a map, a tileset or a template. Every fault is a MapError at the
// element it was found in.
class Tmx {
public:
    Tmx(const SourceFile& file, LoadContext& context) : _file(file), _context(context) {
        const pugi::xml_parse_result parsed =
            _doc.load_buffer(file.text.data(), file.text.size(), pugi::parse_default, pugi::encoding_utf8);
        if (!parsed) {
            std::string description = parsed.description();
            if (!description.empty()) description[0] = char(std::tolower(static_cast<unsigned char>(description[0])));
            fail_at(std::size_t(std::max<std::ptrdiff_t>(parsed.offset, 0)), "malformed XML: " + description);
        }
    }

    engine::TileMap map() {
        const Node root = root_named("map");
        check(root, [&] { check_orientation(root.attribute("orientation").value()); });
        _map.infinite = boolean(root, "infinite", false);
        _map.width = int(integer(root, "width", std::nullopt, _map.infinite ? 0 : 1, INT_MAX));
        _map.height = int(integer(root, "height", std::nullopt, _map.infinite ? 0 : 1, INT_MAX));
        if (!_map.infinite) check(root, [&] { check_map_size(_map.width, _map.height); });
        _map.tile_width = int(integer(root, "tilewidth", std::nullopt, 1, MAX_TILE_SIZE));
        _map.tile_height = int(integer(root, "tileheight", std::nullopt, 1, MAX_TILE_SIZE));
        _map.render_order = check(root, [&] { return parse_render_order(root.attribute("renderorder").value()); });
        _map.background = color(root, "backgroundcolor");
        _map.parallax_origin = {real(root, "parallaxoriginx", 0.0), real(root, "parallaxoriginy", 0.0)};
        _map.type = type_of(root);
        _map.properties = properties(root, 0);
        // Tilesets first, wherever they stand, so that every cell can be checked as it is read.
        for (const Node child : root.children("tileset")) _map.tilesets.push_back(map_tileset(child));
        check(root, [&] { order_tilesets(_map.tilesets); });
        layers(root, _map.layers, 1);
        return std::move(_map);
    }

    engine::Tileset tileset_file(std::uint32_t first_gid) { return tileset(root_named("tileset"), first_gid); }

    ObjectTemplate object_template() {
        const Node root = root_named("template");
        ObjectTemplate out;
        if (const Node tileset = root.child("tileset")) {
            out.tileset_first_gid = std::uint32_t(integer(tileset, "firstgid", std::nullopt, 1, 0x0FFFFFFF));
            if (!tileset.attribute("source")) fail(tileset, "a template's <tileset> names its file in source");
            out.tileset_source = beside(_file.path, string(tileset, "source"));
        }
        const Node object = root.child("object");
        if (!object) fail(root, "the template holds no <object>");
        if (object.attribute("template")) fail(object, "a template is not made from another template");
        out.object = map_object(object, false);
        return out;
    }

private:
    // -- faults

    [[noreturn]] void fail_at(std::size_t offset, const std::string& cause) const {
        const Location at = locate(_file.text, offset);
        throw MapError(_file.path, at.line, at.column, cause);
    }

    // At the element's '<' (pugixml gives where its name starts).
    [[noreturn]] void fail(Node at, const std::string& cause) const {
        const std::ptrdiff_t name = at.offset_debug();
        fail_at(std::size_t(std::max<std::ptrdiff_t>(at.type() == pugi::node_element ? name - 1 : name, 0)), cause);
    }

    // What `read` gives; a Refusal it throws becomes a fault at `at`, `about` before its cause.
    template <typename Read>
    auto check(Node at, Read&& read, const std::string& about = {}) const -> decltype(read()) {
        try {
            return read();
        } catch (const Refusal& refusal) {
            fail(at, about + refusal.what());
        }
    }

    Node root_named(const char* name) const {
        const Node root = _doc.document_element();
        if (std::strcmp(root.name(), name) != 0)
            fail(root, "the root element is " + element(root) + ", not <" + name + ">");
        return root;
    }

    // -- attributes

    std::string string(Node node, const char* name) const { return node.attribute(name).value(); }

    std::int64_t integer(Node node, const char* name, std::optional<std::int64_t> absent, std::int64_t least,
                         std::int64_t most) const {
        const pugi::xml_attribute a = node.attribute(name);
        if (!a) {
            if (!absent) fail(node, element(node) + " has no " + name);
            return *absent;
        }
        return check(node, [&] { return parse_integer(a.value(), least, most); },
                     element(node) + " " + name + ": ");
    }

    double real(Node node, const char* name, double absent) const {
        const pugi::xml_attribute a = node.attribute(name);
        if (!a) return absent;
        return check(node, [&] { return parse_real(a.value()); }, element(node) + " " + name + ": ");
    }

    bool boolean(Node node, const char* name, bool absent) const {
        const pugi::xml_attribute a = node.attribute(name);
        if (!a) return absent;
        return check(node, [&] { return parse_bool(a.value()); }, element(node) + " " + name + ": ");
    }

    std::optional<gfx::Rgba> color(Node node, const char* name) const {
        return check(node, [&] { return parse_color(node.attribute(name).value()); }, element(node) + " " + name + ": ");
    }

    // Tiled 1.9 calls it "class"; earlier versions "type".
    static std::string type_of(Node node) {
        const pugi::xml_attribute a = node.attribute("class");
        return a ? a.value() : node.attribute("type").value();
    }

    std::uint32_t gid(Node node) const { return std::uint32_t(integer(node, "gid", 0, 0, UINT32_MAX)); }

    // -- properties

    engine::Properties properties(Node owner, int depth) const {
        engine::Properties out;
        for (const Node list : owner.children("properties"))
            for (const Node p : list.children("property")) out.add(property(p, depth));
        return out;
    }

    engine::Property property(Node p, int depth) const {
        engine::Property out;
        out.name = string(p, "name");
        out.custom_type = string(p, "propertytype");
        const std::string type = p.attribute("type") ? string(p, "type") : "string";
        // A string of several lines is written as the element's text rather than as its value.
        const pugi::xml_attribute v = p.attribute("value");
        const std::string value = v ? v.value() : p.text().get();
        const std::string about = "property " + in_quotes(out.name) + ": ";
        if (type == "string") {
            out.value = value;
        } else if (type == "int") {
            out.value = check(p, [&] { return parse_integer(value, INT64_MIN, INT64_MAX); }, about);
        } else if (type == "float") {
            out.value = check(p, [&] { return parse_real(value); }, about);
        } else if (type == "bool") {
            out.value = check(p, [&] { return parse_bool(value); }, about);
        } else if (type == "color") {
            out.value = check(p, [&] { return parse_color(value); }, about).value_or(gfx::Rgba{});
        } else if (type == "file") {
            out.value = engine::FileProperty{value.empty() ? std::filesystem::path() : beside(_file.path, value)};
        } else if (type == "object") {
            out.value = engine::ObjectProperty{int(check(p, [&] { return parse_integer(value, 0, INT_MAX); }, about))};
        } else if (type == "class") {
            check(p, [&] { check_depth(depth + 1); });
            out.value = engine::ClassProperty{properties(p, depth + 1)};
        } else {
            fail(p, about + "unknown property type " + in_quotes(type));
        }
        return out;
    }

    // -- tilesets

    engine::Tileset map_tileset(Node node) {
        const auto first_gid = std::uint32_t(integer(node, "firstgid", std::nullopt, 1, 0x0FFFFFFF));
        if (!node.attribute("source")) return tileset(node, first_gid);
        const std::filesystem::path path = beside(_file.path, string(node, "source"));
        return check(node, [&] { return read_tileset_file(path, first_gid, _context); });
    }

    engine::Tileset tileset(Node node, std::uint32_t first_gid) {
        engine::Tileset out;
        out.first_gid = first_gid;
        out.name = string(node, "name");
        out.type = type_of(node);
        out.tile_width = int(integer(node, "tilewidth", std::nullopt, 1, MAX_TILE_SIZE));
        out.tile_height = int(integer(node, "tileheight", std::nullopt, 1, MAX_TILE_SIZE));
        out.margin = int(integer(node, "margin", 0, 0, INT_MAX / 4));
        out.spacing = int(integer(node, "spacing", 0, 0, INT_MAX / 4));
        out.tile_count = std::uint32_t(integer(node, "tilecount", 0, 0, UINT32_MAX));
        out.columns = int(integer(node, "columns", 0, 0, INT_MAX));
        out.object_alignment = check(node, [&] { return parse_alignment(node.attribute("objectalignment").value()); });
        if (const Node offset = node.child("tileoffset"))
            out.tile_offset = {int(integer(offset, "x", 0, INT_MIN, INT_MAX)), int(integer(offset, "y", 0, INT_MIN, INT_MAX))};
        out.properties = properties(node, 0);
        if (const Node image = node.child("image")) {
            out.transparent_color = color(image, "trans");
            out.image_source = image_path(image);
            out.image = check(image, [&] { return _context.images.get(out.image_source, out.transparent_color); });
        }
        for (const Node tile : node.children("tile")) out.tiles.push_back(tile_data(tile));
        check(node, [&] { finish_tileset(out); }, named("tileset", node) + ": ");
        return out;
    }

    std::filesystem::path image_path(Node image) const {
        if (image.child("data")) fail(image, "images held inside the file are not read; save the image as a file of its own");
        if (!image.attribute("source")) fail(image, "<image> has no source");
        return beside(_file.path, string(image, "source"));
    }

    engine::TileData tile_data(Node node) {
        engine::TileData out;
        out.id = std::uint32_t(integer(node, "id", std::nullopt, 0, UINT32_MAX));
        out.type = type_of(node);
        out.probability = real(node, "probability", 1.0);
        out.properties = properties(node, 0);
        if (const Node image = node.child("image")) {
            out.image_source = image_path(image);
            out.image = check(image, [&] { return _context.images.get(out.image_source, color(image, "trans")); });
        }
        if (const Node animation = node.child("animation"))
            for (const Node frame : animation.children("frame"))
                out.animation.push_back({std::uint32_t(integer(frame, "tileid", std::nullopt, 0, UINT32_MAX)),
                                         int(integer(frame, "duration", std::nullopt, 0, INT_MAX))});
        if (const Node shapes = node.child("objectgroup"))
            for (const Node object : shapes.children("object")) out.collision.push_back(map_object(object, false));
        return out;
    }

    // -- layers

    void layers(Node parent, std::vector<engine::Layer>& out, int depth) {
        for (const Node child : parent.children()) {
            if (!is_layer(child)) continue;
            engine::Layer layer = common(child);
            const std::string_view kind = child.name();
            if (kind == "layer") {
                layer.content = tile_layer(child);
            } else if (kind == "objectgroup") {
                layer.content = object_layer(child);
            } else if (kind == "imagelayer") {
                layer.content = image_layer(child);
            } else {
                check(child, [&] { check_depth(depth); });
                engine::GroupLayer group;
                layers(child, group.layers, depth + 1);
                layer.content = std::move(group);
            }
            out.push_back(std::move(layer));
        }
    }

    engine::Layer common(Node node) const {
        engine::Layer out;
        out.name = string(node, "name");
        out.id = int(integer(node, "id", 0, 0, INT_MAX));
        out.type = type_of(node);
        out.visible = boolean(node, "visible", true);
        out.opacity = real(node, "opacity", 1.0);
        out.tint = color(node, "tintcolor");
        out.offset = {real(node, "offsetx", 0.0), real(node, "offsety", 0.0)};
        out.parallax = {real(node, "parallaxx", 1.0), real(node, "parallaxy", 1.0)};
        out.properties = properties(node, 0);
        return out;
    }

    engine::TileLayer tile_layer(Node node) {
        const std::string about = named("layer", node) + ": ";
        const Node data = node.child("data");
        if (!data) fail(node, about + "it has no <data>");
        const std::string encoding = string(data, "encoding");
        const std::string compression = string(data, "compression");
        if (!encoding.empty() && encoding != "csv" && encoding != "base64")
            fail(data, about + "unknown encoding " + in_quotes(encoding));
        if (!compression.empty() && encoding != "base64")
            fail(data, about + "only base64 data is compressed, not " + (encoding.empty() ? "XML" : encoding));
        const bool chunked = static_cast<bool>(data.child("chunk"));
        // An infinite map's empty layer has no chunks and no data: that is no fault.
        const std::string_view text = data.text().get();
        const bool cells_outside_chunks = text.find_first_not_of(" \t\r\n") != std::string_view::npos ||
                                          static_cast<bool>(data.child("tile"));
        if (_map.infinite ? cells_outside_chunks : chunked)
            fail(data, about + (_map.infinite ? "an infinite map's layer data is in <chunk>s"
                                              : "only an infinite map's layer data is in <chunk>s"));
        if (!_map.infinite) {
            const engine::CellRect area = check(node, [&] {
                return cell_rect(integer(node, "x", 0, INT_MIN, INT_MAX), integer(node, "y", 0, INT_MIN, INT_MAX),
                                 integer(node, "width", _map.width, 1, INT_MAX), integer(node, "height", _map.height, 1, INT_MAX));
            }, about);
            engine::TileLayer layer = check(node, [&] {
                return make_tile_layer(area.x, area.y, std::int64_t{area.x} + area.width, std::int64_t{area.y} + area.height,
                                       false, _context);
            }, about);
            fill(layer, area, data, encoding, compression, about);
            return layer;
        }
        // An infinite map's layer spans its chunks.
        std::vector<std::pair<Node, engine::CellRect>> chunks;
        std::int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
        for (const Node chunk : data.children("chunk")) {
            const engine::CellRect area = check(chunk, [&] {
                return cell_rect(integer(chunk, "x", std::nullopt, INT_MIN, INT_MAX),
                                 integer(chunk, "y", std::nullopt, INT_MIN, INT_MAX),
                                 integer(chunk, "width", std::nullopt, 1, INT_MAX),
                                 integer(chunk, "height", std::nullopt, 1, INT_MAX));
            }, about);
            left = std::min<std::int64_t>(left, area.x);
            top = std::min<std::int64_t>(top, area.y);
            right = std::max(right, std::int64_t{area.x} + area.width);
            bottom = std::max(bottom, std::int64_t{area.y} + area.height);
            chunks.emplace_back(chunk, area);
        }
        engine::TileLayer layer = check(node, [&] { return make_tile_layer(left, top, right, bottom, true, _context); }, about);
        for (const auto& [chunk, area] : chunks) fill(layer, area, chunk, encoding, compression, about);
        return layer;
    }

    // Reads the cells of `area` from `holder` (a <data> or a <chunk>) into `layer`.
    void fill(engine::TileLayer& layer, engine::CellRect area, Node holder, const std::string& encoding,
              const std::string& compression, const std::string& about) const {
        const std::size_t count = std::size_t(area.width) * std::size_t(area.height);
        const std::vector<std::uint32_t> words = check(holder, [&] {
            if (encoding == "csv") return read_csv(holder.text().get(), count);
            if (encoding == "base64") return read_base64(holder.text().get(), compression, count);
            // Without an encoding, a <tile> element a cell.
            std::vector<std::uint32_t> tiles;
            for (const Node tile : holder.children("tile")) {
                if (tiles.size() == count) check_count(count + 1, count);
                tiles.push_back(gid(tile));
            }
            check_count(tiles.size(), count);
            return tiles;
        }, about);
        check(holder, [&] { put_cells(layer, area, words, _map); }, about);
    }

    engine::ObjectLayer object_layer(Node node) const {
        engine::ObjectLayer out;
        out.color = color(node, "color");
        out.order = check(node, [&] { return parse_object_order(node.attribute("draworder").value()); });
        for (const Node object : node.children("object")) out.objects.push_back(map_object(object, true));
        return out;
    }

    // An object of a layer (`on_map`), of a tile's collision shapes or of a template. An object
    // made from a template starts as the template's, and what it says itself replaces that.
    engine::MapObject map_object(Node node, bool on_map) const {
        engine::MapObject out;
        const bool templated = static_cast<bool>(node.attribute("template"));
        if (templated) {
            if (!on_map) fail(node, "only a map's objects are made from templates");
            const std::filesystem::path path = beside(_file.path, string(node, "template"));
            const ObjectTemplate& made_from = check(node, [&]() -> const ObjectTemplate& { return read_template_file(path, _context); });
            out = made_from.object;
            out.tile = check(node, [&] { return template_tile(made_from, _map); }, "object " + string(node, "id") + ": ");
        }
        out.id = int(integer(node, "id", 0, 0, INT_MAX));
        if (node.attribute("name")) out.name = string(node, "name");
        if (node.attribute("class") || node.attribute("type")) out.type = type_of(node);
        out.position = {real(node, "x", out.position.x), real(node, "y", out.position.y)};
        // The editor takes an instance's own size only when it gives both sides.
        if (!templated || (node.attribute("width") && node.attribute("height"))) {
            out.width = real(node, "width", out.width);
            out.height = real(node, "height", out.height);
        }
        out.rotation = real(node, "rotation", out.rotation);
        out.visible = boolean(node, "visible", out.visible);
        out.properties = merged(out.properties, properties(node, 0));
        if (node.attribute("gid")) {
            shape(out, engine::ObjectShape::tile);
            out.tile = cell_of(gid(node));
        } else if (node.child("ellipse")) {
            shape(out, engine::ObjectShape::ellipse);
        } else if (node.child("point")) {
            shape(out, engine::ObjectShape::point);
        } else if (const Node polygon = node.child("polygon")) {
            shape(out, engine::ObjectShape::polygon);
            out.points = points(polygon);
        } else if (const Node polyline = node.child("polyline")) {
            shape(out, engine::ObjectShape::polyline);
            out.points = points(polyline);
        } else if (const Node text = node.child("text")) {
            shape(out, engine::ObjectShape::text);
            out.text = object_text(text);
        }
        // A tile's collision shapes are read with their tileset, before the map's tilesets are all known.
        if (on_map) check(node, [&] { check_tile(_map, out.tile, "object " + std::to_string(out.id)); });
        return out;
    }

    // Makes `object` a `kind`, dropping what its former shape had.
    static void shape(engine::MapObject& object, engine::ObjectShape kind) {
        object.shape = kind;
        object.tile = {};
        object.points.clear();
        object.text = {};
    }

    std::vector<engine::MapPoint> points(Node node) const {
        std::vector<engine::MapPoint> out;
        const std::string_view all = node.attribute("points").value();
        std::size_t i = 0;
        while (i < all.size()) {
            const std::size_t start = all.find_first_not_of(" \t\r\n", i);
            if (start == std::string_view::npos) break;
            const std::size_t end = std::min(all.find_first_of(" \t\r\n", start), all.size());
            const std::string_view pair = all.substr(start, end - start);
            const std::size_t comma = pair.find(',');
            if (comma == std::string_view::npos) fail(node, element(node) + " points: " + in_quotes(pair) + " is not x,y");
            out.push_back(check(node, [&] {
                return engine::MapPoint{parse_real(pair.substr(0, comma)), parse_real(pair.substr(comma + 1))};
            }, element(node) + " points: "));
            i = end;
        }
        return out;
    }

    engine::ObjectText object_text(Node node) const {
        engine::ObjectText out;
        out.text = node.text().get();
        if (node.attribute("fontfamily")) out.font_family = string(node, "fontfamily");
        out.pixel_size = int(integer(node, "pixelsize", 16, 1, INT_MAX));
        out.wrap = boolean(node, "wrap", false);
        if (const auto c = color(node, "color")) out.color = *c;
        out.bold = boolean(node, "bold", false);
        out.italic = boolean(node, "italic", false);
        out.underline = boolean(node, "underline", false);
        out.strikeout = boolean(node, "strikeout", false);
        out.kerning = boolean(node, "kerning", true);
        out.horizontal = check(node, [&] { return parse_horizontal(node.attribute("halign").value()); });
        out.vertical = check(node, [&] { return parse_vertical(node.attribute("valign").value()); });
        return out;
    }

    engine::ImageLayer image_layer(Node node) {
        engine::ImageLayer out;
        out.repeat_x = boolean(node, "repeatx", false);
        out.repeat_y = boolean(node, "repeaty", false);
        const Node image = node.child("image");
        if (!image || !image.attribute("source") || string(image, "source").empty()) return out;
        out.transparent_color = color(image, "trans");
        out.image_source = image_path(image);
        out.image = check(image, [&] { return _context.images.get(out.image_source, out.transparent_color); },
                          named("image layer", node) + ": ");
        return out;
    }

    const SourceFile& _file;
    LoadContext& _context;
    pugi::xml_document _doc;
    engine::TileMap _map;  // being read: its tilesets come first, to check the cells against
};

}  // namespace

engine::TileMap read_tmx(const SourceFile& file, LoadContext& context) { return Tmx(file, context).map(); }

engine::Tileset read_tsx(const SourceFile& file, std::uint32_t first_gid, LoadContext& context) {
    return Tmx(file, context).tileset_file(first_gid);
}

ObjectTemplate read_tx(const SourceFile& file, LoadContext& context) { return Tmx(file, context).object_template(); }

}  // namespace maps::internal
