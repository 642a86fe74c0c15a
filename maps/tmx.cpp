/*
 * Turns Tiled's XML files into engine values through three entry points: one for a whole map, one
 * for a tileset and one for an object template. Each builds a short-lived reader that parses the
 * text, walks the elements and hands attribute strings to shared parsing and checking helpers. A
 * Refusal from a helper is rethrown as a MapError carrying the file, line and column. For a map,
 * the reader fills one TileMap in a fixed order: size and infinite flag, then tilesets, then
 * layers, because cells and objects are checked against the tilesets. Tileset and template files
 * named by a map are read through the shared LoadContext.
 */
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
    // pugixml gives an empty string for a missing attribute, so an unnamed element and one with an
    // empty name both yield just `what`.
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
    // Keeps references to the file and the context, so both must outlive the reader. The file's
    // text is needed after parsing too, to work out line and column for a fault.
    Tmx(const SourceFile& file, LoadContext& context) : _file(file), _context(context) {
        // load_buffer parses a private copy and leaves file.text untouched. Fixing the encoding as
        // UTF-8 avoids any conversion, so pugixml's offsets can be used directly as positions in
        // file.text.
        const pugi::xml_parse_result parsed =
            _doc.load_buffer(file.text.data(), file.text.size(), pugi::parse_default, pugi::encoding_utf8);
        if (!parsed) {
            std::string description = parsed.description();
            // The description follows a colon in the message, so its first letter is made lower
            // case. The cast to unsigned char matters because std::tolower is undefined for
            // negative values.
            if (!description.empty()) description[0] = char(std::tolower(static_cast<unsigned char>(description[0])));
            _fail_at(std::size_t(std::max<std::ptrdiff_t>(parsed.offset, 0)), "malformed XML: " + description);
        }
    }

    // Call this once per reader, since it moves the finished map out of `_map` at the end.
    engine::TileMap map() {
        const Node root = _root_named("map");
        _check(root, [&] { check_orientation(root.attribute("orientation").value()); });
        // Read before the size, because it decides the least size allowed: an infinite map may
        // give a width or height of 0, a finite one needs at least 1.
        _map.infinite = _boolean(root, "infinite", false);
        _map.width = int(_integer(root, "width", std::nullopt, _map.infinite ? 0 : 1, INT_MAX));
        _map.height = int(_integer(root, "height", std::nullopt, _map.infinite ? 0 : 1, INT_MAX));
        // The size check covers width and height together and applies to finite maps alone; an
        // infinite map's layers take their extent from their chunks.
        if (!_map.infinite) _check(root, [&] { check_map_size(_map.width, _map.height); });
        _map.tile_width = int(_integer(root, "tilewidth", std::nullopt, 1, MAX_TILE_SIZE));
        _map.tile_height = int(_integer(root, "tileheight", std::nullopt, 1, MAX_TILE_SIZE));
        // A missing attribute reaches the parser as an empty string, so the parser decides what
        // absence means. The same goes for orientation, alignment, draw order and text alignment.
        _map.render_order = _check(root, [&] { return parse_render_order(root.attribute("renderorder").value()); });
        _map.background = _color(root, "backgroundcolor");
        _map.parallax_origin = {_real(root, "parallaxoriginx", 0.0), _real(root, "parallaxoriginy", 0.0)};
        _map.type = _type_of(root);
        _map.properties = _properties(root, 0);
        // Tilesets first, wherever they stand, so that every cell can be checked as it is read.
        for (const Node child : root.children("tileset")) _map.tilesets.push_back(_map_tileset(child));
        // Must follow the last tileset and precede _layers, whose cells and objects are checked
        // against this list.
        _check(root, [&] { order_tilesets(_map.tilesets); });
        _layers(root, _map.layers, 1);
        return std::move(_map);
    }

    // The first gid comes from the caller, because the map that refers to a tileset file decides
    // where its ids begin.
    engine::Tileset tileset_file(std::uint32_t first_gid) { return _tileset(_root_named("tileset"), first_gid); }

    // Gives the template's object together with the first gid and path of the tileset it uses, so
    // that template_tile can later relate its tile to a particular map. A template without a
    // <tileset> leaves those two fields at their defaults.
    ObjectTemplate object_template() {
        const Node root = _root_named("template");
        ObjectTemplate out;
        if (const Node tileset = root.child("tileset")) {
            out.tileset_first_gid = std::uint32_t(_integer(tileset, "firstgid", std::nullopt, 1, 0x0FFFFFFF));
            if (!tileset.attribute("source")) _fail(tileset, "a template's <tileset> names its file in source");
            out.tileset_source = beside(_file.path, _string(tileset, "source"));
        }
        const Node object = root.child("object");
        if (!object) _fail(root, "the template holds no <object>");
        // Refusing this keeps templates one level deep, so reading one cannot lead into a chain or
        // a cycle of template files.
        if (object.attribute("template")) _fail(object, "a template is not made from another template");
        // Passed as not on a map: this reader's own `_map` has no tilesets, so the tile cannot be
        // checked here. The map that uses the template does that.
        out.object = _map_object(object, false);
        return out;
    }

private:
    // -- faults

    [[noreturn]] void _fail_at(std::size_t offset, const std::string& cause) const {
        const Location at = locate(_file.text, offset);
        throw MapError(_file.path, at.line, at.column, cause);
    }

    // At the element's '<' (pugixml gives where its name starts).
    [[noreturn]] void _fail(Node at, const std::string& cause) const {
        const std::ptrdiff_t name = at.offset_debug();
        // For an element `<map` whose name starts at offset 40, the fault is placed at 39. Other
        // nodes use the offset as it is, and a negative one, which pugixml gives when it has no
        // position, becomes 0.
        _fail_at(std::size_t(std::max<std::ptrdiff_t>(at.type() == pugi::node_element ? name - 1 : name, 0)), cause);
    }

    // What `read` gives; a Refusal it throws becomes a fault at `at`, `about` before its cause.
    template <typename Read>
    auto _check(Node at, Read&& read, const std::string& about = {}) const -> decltype(read()) {
        // Returning decltype(read()) keeps a reference a reference, which lets _map_object look at
        // a template without copying it. Only Refusal is caught here, so any other exception
        // passes through unchanged. The position is that of `at`, so pass the element the reader
        // of the message should look at.
        try {
            return read();
        } catch (const Refusal& refusal) {
            _fail(at, about + refusal.what());
        }
    }

    Node _root_named(const char* name) const {
        const Node root = _doc.document_element();
        // The root's name is what tells a map, a tileset and a template apart, so a file of the
        // wrong kind stops here, before any of its attributes are read.
        if (std::strcmp(root.name(), name) != 0)
            _fail(root, "the root element is " + element(root) + ", not <" + name + ">");
        return root;
    }

    // -- attributes

    std::string _string(Node node, const char* name) const { return node.attribute(name).value(); }

    // Without a value for `absent` the attribute is required. A default is returned as given,
    // without a range check, so callers must choose one that fits. The 64-bit result holds both
    // negative ints and the full unsigned 32-bit range, which makes the callers' narrowing casts
    // lossless as long as `least` and `most` fit the target type.
    std::int64_t _integer(Node node, const char* name, std::optional<std::int64_t> absent, std::int64_t least,
                         std::int64_t most) const {
        const pugi::xml_attribute a = node.attribute(name);
        if (!a) {
            if (!absent) _fail(node, element(node) + " has no " + name);
            return *absent;
        }
        return _check(node, [&] { return parse_integer(a.value(), least, most); },
                     element(node) + " " + name + ": ");
    }

    double _real(Node node, const char* name, double absent) const {
        const pugi::xml_attribute a = node.attribute(name);
        if (!a) return absent;
        return _check(node, [&] { return parse_real(a.value()); }, element(node) + " " + name + ": ");
    }

    bool _boolean(Node node, const char* name, bool absent) const {
        const pugi::xml_attribute a = node.attribute(name);
        if (!a) return absent;
        return _check(node, [&] { return parse_bool(a.value()); }, element(node) + " " + name + ": ");
    }

    // There is no separate test for a missing attribute: parse_color is given an empty string
    // then, and its optional result is passed on.
    std::optional<gfx::Rgba> _color(Node node, const char* name) const {
        return _check(node, [&] { return parse_color(node.attribute(name).value()); }, element(node) + " " + name + ": ");
    }

    // Tiled 1.9 calls it "class"; earlier versions "type".
    static std::string _type_of(Node node) {
        // An existing but empty "class" still wins over "type", since the test is for the
        // attribute and not for its text.
        const pugi::xml_attribute a = node.attribute("class");
        return a ? a.value() : node.attribute("type").value();
    }

    // Takes the whole unsigned 32-bit range, and a missing gid counts as 0. The raw value is not
    // interpreted here; cell_of and put_cells do that.
    std::uint32_t _gid(Node node) const { return std::uint32_t(_integer(node, "gid", 0, 0, UINT32_MAX)); }

    // -- properties

    engine::Properties _properties(Node owner, int depth) const {
        engine::Properties out;
        for (const Node list : owner.children("properties"))
            for (const Node p : list.children("property")) out.add(_property(p, depth));
        return out;
    }

    engine::Property _property(Node p, int depth) const {
        engine::Property out;
        out.name = _string(p, "name");
        out.custom_type = _string(p, "propertytype");
        // Tiled leaves out the type of a string property, so a missing attribute means "string".
        const std::string type = p.attribute("type") ? _string(p, "type") : "string";
        // A string of several lines is written as the element's text rather than as its value.
        const pugi::xml_attribute v = p.attribute("value");
        // The attribute wins whenever it exists, even when empty; the element's text is read only
        // when there is no "value" at all.
        const std::string value = v ? v.value() : p.text().get();
        const std::string about = "property " + in_quotes(out.name) + ": ";
        if (type == "string") {
            out.value = value;
        } else if (type == "int") {
            out.value = _check(p, [&] { return parse_integer(value, INT64_MIN, INT64_MAX); }, about);
        } else if (type == "float") {
            out.value = _check(p, [&] { return parse_real(value); }, about);
        } else if (type == "bool") {
            out.value = _check(p, [&] { return parse_bool(value); }, about);
        } else if (type == "color") {
            // A property must hold some colour, so where parse_color gives none it becomes a
            // default Rgba.
            out.value = _check(p, [&] { return parse_color(value); }, about).value_or(gfx::Rgba{});
        } else if (type == "file") {
            // An empty value stays an empty path. Passing it to `beside` would ask for a path next
            // to this file although no file was named.
            out.value = engine::FileProperty{value.empty() ? std::filesystem::path() : beside(_file.path, value)};
        } else if (type == "object") {
            out.value = engine::ObjectProperty{int(_check(p, [&] { return parse_integer(value, 0, INT_MAX); }, about))};
        } else if (type == "class") {
            // Checked before going deeper, so that nested classes cannot recurse without bound. A
            // class property directly on the map is checked as depth 1, a class inside it as depth
            // 2.
            _check(p, [&] { check_depth(depth + 1); });
            out.value = engine::ClassProperty{_properties(p, depth + 1)};
        } else {
            _fail(p, about + "unknown property type " + in_quotes(type));
        }
        return out;
    }

    // -- tilesets

    engine::Tileset _map_tileset(Node node) {
        // Read from the map's own element even for an external tileset, then handed to whichever
        // reader builds the tileset.
        const auto first_gid = std::uint32_t(_integer(node, "firstgid", std::nullopt, 1, 0x0FFFFFFF));
        if (!node.attribute("source")) return _tileset(node, first_gid);
        const std::filesystem::path path = beside(_file.path, _string(node, "source"));
        // A MapError from inside the tileset file keeps that file's path and position. A Refusal
        // raised on the way is reported at this <tileset> element instead.
        return _check(node, [&] { return read_tileset_file(path, first_gid, _context); });
    }

    // Shared by tilesets written inside a map and those in a file of their own; the two differ
    // only in the node and in who supplies first_gid.
    engine::Tileset _tileset(Node node, std::uint32_t first_gid) {
        engine::Tileset out;
        out.first_gid = first_gid;
        out.name = _string(node, "name");
        out.type = _type_of(node);
        out.tile_width = int(_integer(node, "tilewidth", std::nullopt, 1, MAX_TILE_SIZE));
        out.tile_height = int(_integer(node, "tileheight", std::nullopt, 1, MAX_TILE_SIZE));
        out.margin = int(_integer(node, "margin", 0, 0, INT_MAX / 4));
        out.spacing = int(_integer(node, "spacing", 0, 0, INT_MAX / 4));
        out.tile_count = std::uint32_t(_integer(node, "tilecount", 0, 0, UINT32_MAX));
        out.columns = int(_integer(node, "columns", 0, 0, INT_MAX));
        out.object_alignment = _check(node, [&] { return parse_alignment(node.attribute("objectalignment").value()); });
        if (const Node offset = node.child("tileoffset"))
            out.tile_offset = {int(_integer(offset, "x", 0, INT_MIN, INT_MAX)), int(_integer(offset, "y", 0, INT_MIN, INT_MAX))};
        out.properties = _properties(node, 0);
        // This is the single image shared by the whole tileset. A tileset may instead give an
        // image to each <tile>, which _tile_data reads.
        if (const Node image = node.child("image")) {
            out.transparent_color = _color(image, "trans");
            out.image_source = _image_path(image);
            // The transparent colour is part of the request, so it has to be read before the image
            // is fetched.
            out.image = _check(image, [&] { return _context.images.get(out.image_source, out.transparent_color); });
        }
        for (const Node tile : node.children("tile")) out.tiles.push_back(_tile_data(tile));
        // Runs last because it works on the tileset as a whole, once the image, the grid settings
        // and the tiles are in place. Its faults are reported at the <tileset> with the tileset's
        // name.
        _check(node, [&] { finish_tileset(out); }, named("tileset", node) + ": ");
        return out;
    }

    // The path is resolved against the file being read, so an image named in an external tileset
    // is looked for beside that tileset and not beside the map.
    std::filesystem::path _image_path(Node image) const {
        if (image.child("data")) _fail(image, "images held inside the file are not read; save the image as a file of its own");
        if (!image.attribute("source")) _fail(image, "<image> has no source");
        return beside(_file.path, _string(image, "source"));
    }

    engine::TileData _tile_data(Node node) {
        engine::TileData out;
        out.id = std::uint32_t(_integer(node, "id", std::nullopt, 0, UINT32_MAX));
        out.type = _type_of(node);
        out.probability = _real(node, "probability", 1.0);
        out.properties = _properties(node, 0);
        if (const Node image = node.child("image")) {
            out.image_source = _image_path(image);
            out.image = _check(image, [&] { return _context.images.get(out.image_source, _color(image, "trans")); });
        }
        if (const Node animation = node.child("animation"))
            for (const Node frame : animation.children("frame"))
                out.animation.push_back({std::uint32_t(_integer(frame, "tileid", std::nullopt, 0, UINT32_MAX)),
                                         int(_integer(frame, "duration", std::nullopt, 0, INT_MAX))});
        if (const Node shapes = node.child("objectgroup"))
            for (const Node object : shapes.children("object")) out.collision.push_back(_map_object(object, false));
        return out;
    }

    // -- layers

    void _layers(Node parent, std::vector<engine::Layer>& out, int depth) {
        for (const Node child : parent.children()) {
            // Tilesets and properties are children of the same parent and are passed over here.
            // The layers keep their document order.
            if (!is_layer(child)) continue;
            engine::Layer layer = _common(child);
            const std::string_view kind = child.name();
            if (kind == "layer") {
                layer.content = _tile_layer(child);
            } else if (kind == "objectgroup") {
                layer.content = _object_layer(child);
            } else if (kind == "imagelayer") {
                layer.content = _image_layer(child);
            } else {
                // Bounds the recursion before it goes deeper: a group directly in the map is
                // checked as depth 1, a group inside it as depth 2.
                _check(child, [&] { check_depth(depth); });
                engine::GroupLayer group;
                _layers(child, group.layers, depth + 1);
                layer.content = std::move(group);
            }
            out.push_back(std::move(layer));
        }
    }

    // Fills what the four kinds of layer share and leaves `content` for _layers to set. Missing
    // attributes leave a layer visible, fully opaque, unshifted and moving with the map at
    // parallax 1.
    engine::Layer _common(Node node) const {
        engine::Layer out;
        out.name = _string(node, "name");
        out.id = int(_integer(node, "id", 0, 0, INT_MAX));
        out.type = _type_of(node);
        out.visible = _boolean(node, "visible", true);
        out.opacity = _real(node, "opacity", 1.0);
        out.tint = _color(node, "tintcolor");
        out.offset = {_real(node, "offsetx", 0.0), _real(node, "offsety", 0.0)};
        out.parallax = {_real(node, "parallaxx", 1.0), _real(node, "parallaxy", 1.0)};
        out.properties = _properties(node, 0);
        return out;
    }

    // Checks that encoding, compression and chunks agree with each other and with `_map.infinite`,
    // then makes the layer at its full extent and fills it. A finite layer is filled once from
    // <data>, an infinite one once per <chunk>. `_map` must already hold its size and tilesets.
    engine::TileLayer _tile_layer(Node node) {
        const std::string about = named("layer", node) + ": ";
        const Node data = node.child("data");
        if (!data) _fail(node, about + "it has no <data>");
        const std::string encoding = _string(data, "encoding");
        const std::string compression = _string(data, "compression");
        if (!encoding.empty() && encoding != "csv" && encoding != "base64")
            _fail(data, about + "unknown encoding " + in_quotes(encoding));
        if (!compression.empty() && encoding != "base64")
            _fail(data, about + "only base64 data is compressed, not " + (encoding.empty() ? "XML" : encoding));
        const bool chunked = static_cast<bool>(data.child("chunk"));
        // An infinite map's empty layer has no chunks and no data: that is no fault.
        const std::string_view text = data.text().get();
        // Whitespace between elements does not count as cells. Anything else in the text, or a
        // <tile> directly in <data>, does.
        const bool cells_outside_chunks = text.find_first_not_of(" \t\r\n") != std::string_view::npos ||
                                          static_cast<bool>(data.child("tile"));
        if (_map.infinite ? cells_outside_chunks : chunked)
            _fail(data, about + (_map.infinite ? "an infinite map's layer data is in <chunk>s"
                                              : "only an infinite map's layer data is in <chunk>s"));
        if (!_map.infinite) {
            // A layer may give its own place and size; otherwise it covers the map. On a 30 by 20
            // map a layer with none of these attributes spans columns 0 to 30 and rows 0 to 20,
            // the ends exclusive.
            const engine::CellRect area = _check(node, [&] {
                return cell_rect(_integer(node, "x", 0, INT_MIN, INT_MAX), _integer(node, "y", 0, INT_MIN, INT_MAX),
                                 _integer(node, "width", _map.width, 1, INT_MAX), _integer(node, "height", _map.height, 1, INT_MAX));
            }, about);
            engine::TileLayer layer = _check(node, [&] {
                return make_tile_layer(area.x, area.y, std::int64_t{area.x} + area.width, std::int64_t{area.y} + area.height,
                                       false, _context);
            }, about);
            _fill(layer, area, data, encoding, compression, about);
            return layer;
        }
        // An infinite map's layer spans its chunks.
        std::vector<std::pair<Node, engine::CellRect>> chunks;
        // Starting from the opposite extremes lets the first chunk set all four sides. Sides are
        // 64-bit so that x + width cannot overflow an int.
        std::int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
        for (const Node chunk : data.children("chunk")) {
            // All four attributes are required, since a chunk has no default place or size.
            const engine::CellRect area = _check(chunk, [&] {
                return cell_rect(_integer(chunk, "x", std::nullopt, INT_MIN, INT_MAX),
                                 _integer(chunk, "y", std::nullopt, INT_MIN, INT_MAX),
                                 _integer(chunk, "width", std::nullopt, 1, INT_MAX),
                                 _integer(chunk, "height", std::nullopt, 1, INT_MAX));
            }, about);
            left = std::min<std::int64_t>(left, area.x);
            top = std::min<std::int64_t>(top, area.y);
            // Right and bottom are exclusive. Two chunks 16 wide at x -16 and x 0 give left -16
            // and right 16, so the layer is 32 wide.
            right = std::max(right, std::int64_t{area.x} + area.width);
            bottom = std::max(bottom, std::int64_t{area.y} + area.height);
            chunks.emplace_back(chunk, area);
        }
        // Needs the full extent, which is why the chunks are collected first and filled in a
        // second pass. With no chunks the sides keep their starting values, left above right, and
        // make_tile_layer is given that inverted span.
        engine::TileLayer layer = _check(node, [&] { return make_tile_layer(left, top, right, bottom, true, _context); }, about);
        for (const auto& [chunk, area] : chunks) _fill(layer, area, chunk, encoding, compression, about);
        return layer;
    }

    // Reads the cells of `area` from `holder` (a <data> or a <chunk>) into `layer`.
    void _fill(engine::TileLayer& layer, engine::CellRect area, Node holder, const std::string& encoding,
              const std::string& compression, const std::string& about) const {
        // Widened before multiplying, so the product is not computed in int. The count is what the
        // data must match: each reader below receives it or is checked against it.
        const std::size_t count = std::size_t(area.width) * std::size_t(area.height);
        const std::vector<std::uint32_t> words = _check(holder, [&] {
            if (encoding == "csv") return read_csv(holder.text().get(), count);
            if (encoding == "base64") return read_base64(holder.text().get(), compression, count);
            // Without an encoding, a <tile> element a cell.
            std::vector<std::uint32_t> tiles;
            for (const Node tile : holder.children("tile")) {
                // Stops at the first surplus element instead of collecting them all. With 4 cells
                // expected, a fifth <tile> calls check_count(5, 4).
                if (tiles.size() == count) check_count(count + 1, count);
                tiles.push_back(_gid(tile));
            }
            check_count(tiles.size(), count);
            return tiles;
        }, about);
        // The map goes along so that the cells can be checked against its tilesets, which are
        // complete by now.
        _check(holder, [&] { put_cells(layer, area, words, _map); }, about);
    }

    engine::ObjectLayer _object_layer(Node node) const {
        engine::ObjectLayer out;
        out.color = _color(node, "color");
        out.order = _check(node, [&] { return parse_object_order(node.attribute("draworder").value()); });
        for (const Node object : node.children("object")) out.objects.push_back(_map_object(object, true));
        return out;
    }

    // An object of a layer (`on_map`), of a tile's collision shapes or of a template. An object
    // made from a template starts as the template's, and what it says itself replaces that.
    engine::MapObject _map_object(Node node, bool on_map) const {
        engine::MapObject out;
        const bool templated = static_cast<bool>(node.attribute("template"));
        if (templated) {
            if (!on_map) _fail(node, "only a map's objects are made from templates");
            const std::filesystem::path path = beside(_file.path, _string(node, "template"));
            // The explicit return type is needed: without it the lambda would return a copy of the
            // template.
            const ObjectTemplate& made_from = _check(node, [&]() -> const ObjectTemplate& { return read_template_file(path, _context); });
            out = made_from.object;
            // The copied tile is numbered by the template's own tileset, so it is worked out again
            // for this map. This must come before the instance's own gid is read, which may
            // replace it.
            out.tile = _check(node, [&] { return template_tile(made_from, _map); }, "object " + _string(node, "id") + ": ");
        }
        // Not inherited: an instance without an id gets 0, not the template's id. The optional
        // attributes below fall back on what `out` already holds, which is the template's value or
        // the type's default.
        out.id = int(_integer(node, "id", 0, 0, INT_MAX));
        if (node.attribute("name")) out.name = _string(node, "name");
        if (node.attribute("class") || node.attribute("type")) out.type = _type_of(node);
        out.position = {_real(node, "x", out.position.x), _real(node, "y", out.position.y)};
        // The editor takes an instance's own size only when it gives both sides.
        if (!templated || (node.attribute("width") && node.attribute("height"))) {
            // With a 32 by 16 template, an instance giving only width 64 stays 32 by 16. An object
            // without a template takes whichever side it gives.
            out.width = _real(node, "width", out.width);
            out.height = _real(node, "height", out.height);
        }
        out.rotation = _real(node, "rotation", out.rotation);
        out.visible = _boolean(node, "visible", out.visible);
        out.properties = merged(out.properties, _properties(node, 0));
        // The first match wins, so a gid takes precedence over any shape element. When none
        // matches, the object keeps the shape it had, which for an instance is the template's.
        if (node.attribute("gid")) {
            _shape(out, engine::ObjectShape::tile);
            out.tile = cell_of(_gid(node));
        } else if (node.child("ellipse")) {
            _shape(out, engine::ObjectShape::ellipse);
        } else if (node.child("point")) {
            _shape(out, engine::ObjectShape::point);
        } else if (const Node polygon = node.child("polygon")) {
            _shape(out, engine::ObjectShape::polygon);
            out.points = _points(polygon);
        } else if (const Node polyline = node.child("polyline")) {
            _shape(out, engine::ObjectShape::polyline);
            out.points = _points(polyline);
        } else if (const Node text = node.child("text")) {
            _shape(out, engine::ObjectShape::text);
            out.text = _object_text(text);
        }
        // A tile's collision shapes are read with their tileset, before the map's tilesets are all known.
        if (on_map) _check(node, [&] { check_tile(_map, out.tile, "object " + std::to_string(out.id)); });
        return out;
    }

    // Makes `object` a `kind`, dropping what its former shape had.
    static void _shape(engine::MapObject& object, engine::ObjectShape kind) {
        object.shape = kind;
        object.tile = {};
        object.points.clear();
        object.text = {};
    }

    // Splits the list at whitespace and each piece at its first comma. For "0,0 16,8" the first
    // piece is characters 0 to 2; the search resumes at 3, skips the space and takes "16,8". An
    // empty or blank list gives no points.
    std::vector<engine::MapPoint> _points(Node node) const {
        std::vector<engine::MapPoint> out;
        const std::string_view all = node.attribute("points").value();
        std::size_t i = 0;
        while (i < all.size()) {
            const std::size_t start = all.find_first_not_of(" \t\r\n", i);
            if (start == std::string_view::npos) break;
            // find_first_of gives npos for the last piece, and the min turns that into the end of
            // the string.
            const std::size_t end = std::min(all.find_first_of(" \t\r\n", start), all.size());
            const std::string_view pair = all.substr(start, end - start);
            const std::size_t comma = pair.find(',');
            if (comma == std::string_view::npos) _fail(node, element(node) + " points: " + in_quotes(pair) + " is not x,y");
            out.push_back(_check(node, [&] {
                return engine::MapPoint{parse_real(pair.substr(0, comma)), parse_real(pair.substr(comma + 1))};
            }, element(node) + " points: "));
            // `end` lies beyond `start`, so each round moves forward and the loop ends.
            i = end;
        }
        return out;
    }

    engine::ObjectText _object_text(Node node) const {
        engine::ObjectText out;
        out.text = node.text().get();
        if (node.attribute("fontfamily")) out.font_family = _string(node, "fontfamily");
        out.pixel_size = int(_integer(node, "pixelsize", 16, 1, INT_MAX));
        out.wrap = _boolean(node, "wrap", false);
        // When no colour is given, the default already in ObjectText stays, as the font family
        // does above.
        if (const auto c = _color(node, "color")) out.color = *c;
        out.bold = _boolean(node, "bold", false);
        out.italic = _boolean(node, "italic", false);
        out.underline = _boolean(node, "underline", false);
        out.strikeout = _boolean(node, "strikeout", false);
        out.kerning = _boolean(node, "kerning", true);
        out.horizontal = _check(node, [&] { return parse_horizontal(node.attribute("halign").value()); });
        out.vertical = _check(node, [&] { return parse_vertical(node.attribute("valign").value()); });
        return out;
    }

    engine::ImageLayer _image_layer(Node node) {
        engine::ImageLayer out;
        out.repeat_x = _boolean(node, "repeatx", false);
        out.repeat_y = _boolean(node, "repeaty", false);
        const Node image = node.child("image");
        // An image layer without a picture is valid and comes back with its repeat flags alone.
        // Returning here also keeps _image_path from reporting the missing source as a fault.
        if (!image || !image.attribute("source") || _string(image, "source").empty()) return out;
        out.transparent_color = _color(image, "trans");
        out.image_source = _image_path(image);
        out.image = _check(image, [&] { return _context.images.get(out.image_source, out.transparent_color); },
                          named("image layer", node) + ": ");
        return out;
    }

    const SourceFile& _file;
    LoadContext& _context;
    // Nodes are light handles into this document, and the string views taken from attributes and
    // text point into it too, so none of them may outlive the reader.
    pugi::xml_document _doc;
    engine::TileMap _map;  // being read: its tilesets come first, to check the cells against
};

}  // namespace

// The three functions here each use a fresh reader for one call, so no state carries over between
// files except through `context`.
engine::TileMap read_tmx(const SourceFile& file, LoadContext& context) { return Tmx(file, context).map(); }

engine::Tileset read_tsx(const SourceFile& file, std::uint32_t first_gid, LoadContext& context) {
    return Tmx(file, context).tileset_file(first_gid);
}

ObjectTemplate read_tx(const SourceFile& file, LoadContext& context) { return Tmx(file, context).object_template(); }

}  // namespace maps::internal
