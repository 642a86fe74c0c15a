/*
 * Parses a JSON file into a tree, then walks the tree to build a map, a tileset or a template. A
 * reader object serves one file and one of its three entry calls. Members are fetched by key
 * through helpers that check kind and range and name the object at fault; Refusals from the shared
 * parsing and building code pass through _check, which makes them MapErrors of this file. A map's
 * tilesets are read and put in order before its layers, because cells and tile objects are checked
 * against them. Images, and the files a map names, are reached through the load context.
 */
#include "internal/tmj.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/json_tree.hpp"
#include "internal/layer_data.hpp"
#include "internal/refusal.hpp"
#include "internal/tiled_values.hpp"
#include "internal/named_files.hpp"
#include "tarvelune/core/json_reader.hpp"
#include "tarvelune/maps/map_error.hpp"
#include "tarvelune/maps/tiled.hpp"

namespace maps::internal {
namespace {

using Value = JsonNode;
using Kind = JsonNode::Kind;
using Array = std::vector<JsonNode>;

// An object of the file and what it is, for messages: "layer "ground"", "tile 3 of tileset "a"".
struct Obj {
    // Borrowed from the parsed tree, so an Obj must not outlive it.
    const JsonMembers& members;
    std::string about;

    // The first member of that key; nullptr when there is none or it is null.
    const Value* find(std::string_view key) const {
        // When a key is given twice the first one decides: if that is null the key counts as
        // absent, even when the second holds a value.
        for (const auto& [name, value] : members)
            if (name == key) return value.is_null() ? nullptr : &value;
        return nullptr;
    }
};

std::string a_kind(Kind kind) {
    switch (kind) {
        case Kind::null: return "null";
        case Kind::boolean: return "a boolean";
        case Kind::integer: return "an integer";
        case Kind::real: return "a real";
        case Kind::string: return "a string";
        case Kind::array: return "an array";
        case Kind::words: return "an array of whole numbers";
        case Kind::object: return "an object";
    }
    // The switch has no default, so a compiler can warn of a kind left out; this line serves a
    // value outside the enum.
    return "a value";
}

// " of ..." of "element 3 of ...", to name the element otherwise: "object 12 of ...".
std::string where_in(const std::string& about) {
    // The first " of " is the one wanted, as `about` may hold several: "object 1 of the collision
    // shapes of tile 3" gives " of the collision shapes of tile 3". With none, the new name stands
    // alone.
    const std::size_t of = about.find(" of ");
    return of == std::string::npos ? std::string() : about.substr(of);
}

// ParseError's what() without the "line L, column C: " MapError puts back.
std::string cause_of(const core::json::ParseError& error) {
    // Without this the message would give the line and column twice. A text that does not begin
    // with that prefix is kept whole.
    const std::string what = error.what();
    const std::string prefix = "line " + std::to_string(error.line) + ", column " + std::to_string(error.column) + ": ";
    return what.starts_with(prefix) ? what.substr(prefix.size()) : what;
}

// Reads one JSON file of Tiled's: a map, a tileset or a template. JSON values carry no place in the
// file, so a fault other than malformed JSON names the object it was found in.
class Tmj {
public:
    // Parsing happens here, so an object that was made holds a valid tree. This is also where a
    // fault can still give a line and column.
    Tmj(const SourceFile& file, LoadContext& context) : _file(file), _context(context) {
        try {
            _root = parse_json(file.text);
        } catch (const core::json::ParseError& error) {
            throw MapError(file.path, error.line, error.column, "malformed JSON: " + cause_of(error));
        }
        // Settled once, so that the entry methods can call as_object() without asking.
        if (!_root.is_object()) _fail("the file holds " + a_kind(_root.kind()) + ", not a JSON object");
    }

    // To be called once: the map is built in _map, where the methods for layers and objects look
    // up what was read before them, and is moved out at the end.
    engine::TileMap map() {
        const Obj root{_root.as_object(), "the map"};
        // A missing "type" is let through; one that names another kind of file is refused.
        if (const std::string type = _text(root, "type"); !type.empty() && type != "map")
            _fail("the file is a " + in_quotes(type) + ", not a map");
        // Comes before the sizes, so that a map of another orientation is refused for that and not
        // for some later member.
        _check(root, [&] { check_orientation(_text(root, "orientation")); });
        _map.infinite = _boolean(root, "infinite", false);
        // An infinite map may give 0 for its size, since its layers take theirs from their chunks;
        // a finite one needs at least 1 each way.
        _map.width = int(_integer(root, "width", std::nullopt, _map.infinite ? 0 : 1, INT_MAX));
        _map.height = int(_integer(root, "height", std::nullopt, _map.infinite ? 0 : 1, INT_MAX));
        if (!_map.infinite) _check(root, [&] { check_map_size(_map.width, _map.height); });
        _map.tile_width = int(_integer(root, "tilewidth", std::nullopt, 1, MAX_TILE_SIZE));
        _map.tile_height = int(_integer(root, "tileheight", std::nullopt, 1, MAX_TILE_SIZE));
        _map.render_order = _check(root, [&] { return parse_render_order(_text(root, "renderorder")); });
        _map.background = _color(root, "backgroundcolor");
        _map.parallax_origin = {_real(root, "parallaxoriginx", 0.0), _real(root, "parallaxoriginy", 0.0)};
        _map.type = _text(root, "class");  // "type" says what the file is
        _map.properties = _properties(root, 0);
        // Tilesets first, so that every cell can be checked as it is read.
        if (const auto* list = _array(root, "tilesets"))
            for (std::size_t i = 0; i < list->size(); ++i)
                _map.tilesets.push_back(_map_tileset(_object_in(*list, i, "tilesets of the map", "tileset")));
        // Needs the whole list, and must be done before the first cell is looked up.
        _check(root, [&] { order_tilesets(_map.tilesets); });
        // Depth counts groups: one that stands directly in the map is at level 1.
        _layers(root, _map.layers, 1);
        // A plain return would copy, since _map is a member and not a local.
        return std::move(_map);
    }

    // The template's tileset is optional, and it is not read here: its path and first id are kept,
    // and _map_object hands them to template_tile together with the map when an object is made
    // from the template.
    ObjectTemplate object_template() {
        const Obj root{_root.as_object(), "the template"};
        if (const std::string type = _text(root, "type"); !type.empty() && type != "template")
            _fail("the file is a " + in_quotes(type) + ", not a template");
        ObjectTemplate out;
        if (const auto* tileset = _object(root, "tileset")) {
            const Obj t{*tileset, "the template's tileset"};
            out.tileset_first_gid = std::uint32_t(_integer(t, "firstgid", std::nullopt, 1, 0x0FFFFFFF));
            if (t.find("source") == nullptr) _fail(t.about + " names no \"source\" file");
            out.tileset_source = beside(_file.path, _text(t, "source"));
        }
        const auto* members = _object(root, "object");
        if (members == nullptr) _fail("the template holds no \"object\"");
        const Obj o{*members, "the object of the template"};
        // _map_object would refuse this as well, as the object is not on a map, but with a message
        // less to the point. Since no template leads to another, reading one cannot go round in a
        // circle.
        if (o.find("template") != nullptr) _fail("a template is not made from another template");
        // Not on a map: _map is empty here, so the tile cannot be checked yet. That happens for
        // each object made from the template.
        out.object = _map_object(o, false);
        return out;
    }

    // The first id comes from the caller, because "firstgid" is read from the map's entry for a
    // tileset and not from the tileset's own file.
    engine::Tileset tileset_file(std::uint32_t first_gid) {
        const Obj root{_root.as_object(), "the tileset"};
        if (const std::string type = _text(root, "type"); !type.empty() && type != "tileset")
            _fail("the file is a " + in_quotes(type) + ", not a tileset");
        return _tileset(root, first_gid);
    }

private:
    // -- faults

    [[noreturn]] void _fail(const std::string& cause) const { throw MapError(_file.path, 0, 0, cause); }

    // What `read` gives; a Refusal it throws becomes a fault of `at`.
    template <typename Read>
    auto _check(const Obj& at, Read&& read) const -> decltype(read()) {
        // Only a Refusal is caught. A MapError from inside, whether from _fail or from the reader
        // of another file, passes unchanged and so keeps the file and object it named first.
        try {
            // The return type is that of `read` itself, so a reference stays a reference, as
            // _map_object needs for a template.
            return read();
        } catch (const Refusal& refusal) {
            _fail(at.about + ": " + refusal.what());
        }
    }

    [[noreturn]] void _wrong_kind(const Obj& at, std::string_view key, const Value& value, std::string_view wanted) const {
        _fail(at.about + ": \"" + std::string(key) + "\" is " + a_kind(value.kind()) + ", not " + std::string(wanted));
    }

    // -- members

    std::string _text(const Obj& o, std::string_view key) const {
        // Absent, null and "" all come back as an empty text. A caller to whom the difference
        // matters asks find() first.
        const Value* v = o.find(key);
        if (v == nullptr) return {};
        if (!v->is_string()) _wrong_kind(o, key, *v, "a string");
        return v->as_string();
    }

    // With no `absent` value the member is required. A default is returned as it is, without a
    // range check, so it may lie outside `least` and `most`.
    std::int64_t _integer(const Obj& o, std::string_view key, std::optional<std::int64_t> absent, std::int64_t least,
                         std::int64_t most) const {
        const Value* v = o.find(key);
        if (v == nullptr) {
            if (!absent) _fail(o.about + " has no \"" + std::string(key) + "\"");
            return *absent;
        }
        return _whole(o, key, *v, least, most);
    }

    // A number that is _whole (an integer, or a real such as 32.0), from `least` to `most`.
    std::int64_t _whole(const Obj& o, std::string_view key, const Value& v, std::int64_t least, std::int64_t most) const {
        // Each accepted form becomes decimal text, so that parse_integer checks the range and
        // words the fault for all of them. With limits 1 and 16, 32.0 becomes "32" and is told it
        // is not from 1 to 16.
        std::string digits;
        if (v.is_integer() && v.as_integer().digits.empty()) {
            digits = std::to_string(v.as_integer().value);
        } else if (v.is_integer()) {
            // Passed on as the text it is, so an integer too large for 64 bits fails on its range
            // and not on its kind.
            digits = v.as_integer().digits;
        } else if (v.is_real() && std::isfinite(v.as_real()) && v.as_real() == std::trunc(v.as_real()) &&
                   std::abs(v.as_real()) < 9.2e18) {
            // The cast is defined because the value is under 9.2e18, a little below 2^63. 32.5
            // does not get here: it differs from its truncated value.
            digits = std::to_string(std::int64_t(v.as_real()));
        } else {
            _wrong_kind(o, key, v, "a whole number");
        }
        try {
            return parse_integer(digits, least, most);
        } catch (const Refusal& refusal) {
            _fail(o.about + ": \"" + std::string(key) + "\": " + refusal.what());
        }
    }

    // The value is finite on return, so callers can store it without looking for infinity or NaN.
    double _real(const Obj& o, std::string_view key, double absent) const {
        const Value* v = o.find(key);
        if (v == nullptr) return absent;
        if (!v->is_number()) _wrong_kind(o, key, *v, "a number");
        const double d = v->number_as_double();
        if (!std::isfinite(d)) _fail(o.about + ": \"" + std::string(key) + "\" is not a finite number");
        return d;
    }

    bool _boolean(const Obj& o, std::string_view key, bool absent) const {
        const Value* v = o.find(key);
        if (v == nullptr) return absent;
        if (!v->is_bool()) _wrong_kind(o, key, *v, "true or false");
        return v->as_bool();
    }

    // An absent or empty colour is nullopt, which leaves the choice of a default to the caller.
    std::optional<gfx::Rgba> _color(const Obj& o, std::string_view key) const {
        const std::string value = _text(o, key);
        // Caught here and not through _check, so that the message names the key as well as the
        // object.
        try {
            return parse_color(value);
        } catch (const Refusal& refusal) {
            _fail(o.about + ": \"" + std::string(key) + "\": " + refusal.what());
        }
    }

    // The pointer leads into the tree and lasts as long as _root does; nullptr means the member is
    // absent or null.
    const Array* _array(const Obj& o, std::string_view key) const {
        const Value* v = o.find(key);
        if (v == nullptr) return nullptr;
        if (!v->is_array()) _wrong_kind(o, key, *v, "an array");
        return &v->as_array();
    }

    const JsonMembers* _object(const Obj& o, std::string_view key) const {
        const Value* v = o.find(key);
        if (v == nullptr) return nullptr;
        if (!v->is_object()) _wrong_kind(o, key, *v, "an object");
        return &v->as_object();
    }

    // Element i of `list`, an object; `list_about` names the list, `what` the element.
    Obj _object_in(const Array& list, std::size_t i, const std::string& list_about, std::string_view what) const {
        if (!list[i].is_object())
            _fail(list_about + ": element " + std::to_string(i + 1) + " is " + a_kind(list[i].kind()) + ", not an object");
        // Counted from 1 for whoever reads the message: the first element of the map's layers is
        // "layer 1 of the layers of the map".
        return {list[i].as_object(), std::string(what) + " " + std::to_string(i + 1) + " of " + list_about};
    }

    // Tiled 1.9 calls it "class"; earlier versions "type".
    std::string _type_of(const Obj& o) const { return o.find("class") != nullptr ? _text(o, "class") : _text(o, "type"); }

    // -- properties

    engine::Properties _properties(const Obj& owner, int depth) const {
        // `depth` is the number of class values around this list, 0 for the properties an owner
        // has directly.
        engine::Properties out;
        const auto* list = _array(owner, "properties");
        if (list == nullptr) return out;
        for (std::size_t i = 0; i < list->size(); ++i) {
            const Obj p = _object_in(*list, i, "the properties of " + owner.about, "property");
            out.add(_property(p, depth));
        }
        return out;
    }

    engine::Property _property(const Obj& in_list, int depth) const {
        engine::Property out;
        out.name = _text(in_list, "name");
        // Once the name is known it replaces the number: "property 2 of the properties of the map"
        // becomes "property "speed" of the properties of the map".
        const Obj p{in_list.members, "property " + in_quotes(out.name) + where_in(in_list.about)};
        out.custom_type = _text(p, "propertytype");
        const std::string type = p.find("type") != nullptr ? _text(p, "type") : "string";
        // A missing value is no fault: each type has an empty one, such as 0, false, an empty
        // path, object id 0 or a class with no members.
        const Value* value = p.find("value");
        if (type == "string") {
            out.value = _text(p, "value");
        } else if (type == "int") {
            out.value = value == nullptr ? std::int64_t{0} : _whole(p, "value", *value, INT64_MIN, INT64_MAX);
        } else if (type == "float") {
            out.value = _real(p, "value", 0.0);
        } else if (type == "bool") {
            out.value = _boolean(p, "value", false);
        } else if (type == "color") {
            out.value = _color(p, "value").value_or(gfx::Rgba{});
        } else if (type == "file") {
            const std::string path = _text(p, "value");
            // An empty path stays empty; beside() would turn it into the folder of this file.
            out.value = engine::FileProperty{path.empty() ? std::filesystem::path() : beside(_file.path, path)};
        } else if (type == "object") {
            out.value = engine::ObjectProperty{int(value == nullptr ? 0 : _whole(p, "value", *value, 0, INT_MAX))};
        } else if (type == "class") {
            // Checked before the members are read: a class value in an owner's own list is level
            // 1, and each class inside it is one level deeper.
            _check(p, [&] { check_depth(depth + 1); });
            const auto* members = _object(p, "value");
            out.value = engine::ClassProperty{members == nullptr ? engine::Properties{} : _class_members(*members, p.about, depth + 1)};
        } else {
            _fail(p.about + ": unknown property type " + in_quotes(type));
        }
        return out;
    }

    // A class value's members, as JSON gives them: by name, their types taken from their values
    // (the file does not say them: they are the project's).
    engine::Properties _class_members(const JsonMembers& members, const std::string& about, int depth) const {
        engine::Properties out;
        for (const auto& [key, v] : members) {
            engine::Property p{key, std::string(), std::string()};
            const std::string member_about = "member " + in_quotes(key) + " of " + about;
            if (v.is_string()) {
                p.value = v.as_string();
            } else if (v.is_bool()) {
                p.value = v.as_bool();
            } else if (v.is_integer() && v.as_integer().digits.empty()) {
                // The type follows the way the number is written: 3 is stored as an integer and
                // 3.5 as a double, so code that expects a real from a class member must be ready
                // for an integer.
                p.value = v.as_integer().value;
            } else if (v.is_number() && std::isfinite(v.number_as_double())) {
                p.value = v.number_as_double();
            } else if (v.is_words()) {
                _fail(member_about + " is an array, not a property's value");
            } else if (v.is_object()) {
                // Inside a class at level 64 another would be level 65, and is refused before the
                // call. This bounds the recursion whatever the file holds.
                if (depth + 1 > MAX_NESTING) _fail(member_about + ": class properties nest deeper than " + std::to_string(MAX_NESTING) + " levels");
                p.value = engine::ClassProperty{_class_members(v.as_object(), member_about, depth + 1)};
            } else {
                // Members are walked directly and not through find(), so a null one ends here as a
                // fault, where elsewhere null counts as absent.
                _fail(member_about + " is " + a_kind(v.kind()) + ", not a property's value");
            }
            out.add(std::move(p));
        }
        return out;
    }

    // -- tilesets

    engine::Tileset _map_tileset(const Obj& o) {
        const auto first_gid = std::uint32_t(_integer(o, "firstgid", std::nullopt, 1, 0x0FFFFFFF));
        // Without "source" the tileset is embedded, and its members stand in the map's own entry.
        if (o.find("source") == nullptr) return _tileset(o, first_gid);
        const std::filesystem::path path = beside(_file.path, _text(o, "source"));
        // A tileset file that cannot be opened is a fault of this map's entry, while a MapError
        // from its reader keeps the name of the tileset file.
        return _check(o, [&] { return read_tileset_file(path, first_gid, _context); });
    }

    // Serves an embedded tileset and a tileset file alike, so relative image paths start from
    // whichever file is being read.
    engine::Tileset _tileset(const Obj& in, std::uint32_t first_gid) {
        engine::Tileset out;
        out.first_gid = first_gid;
        out.name = _text(in, "name");
        // From here on, faults give the tileset's name when it has one, and otherwise its place in
        // the map's list.
        const Obj o{in.members, out.name.empty() ? in.about : "tileset " + in_quotes(out.name)};
        out.type = _text(o, "class");  // "type" says what the file is
        out.tile_width = int(_integer(o, "tilewidth", std::nullopt, 1, MAX_TILE_SIZE));
        out.tile_height = int(_integer(o, "tileheight", std::nullopt, 1, MAX_TILE_SIZE));
        // With both limited to a quarter of INT_MAX, twice the margin plus a spacing still fits an
        // int.
        out.margin = int(_integer(o, "margin", 0, 0, INT_MAX / 4));
        out.spacing = int(_integer(o, "spacing", 0, 0, INT_MAX / 4));
        out.tile_count = std::uint32_t(_integer(o, "tilecount", 0, 0, UINT32_MAX));
        out.columns = int(_integer(o, "columns", 0, 0, INT_MAX));
        out.object_alignment = _check(o, [&] { return parse_alignment(_text(o, "objectalignment")); });
        if (const auto* offset = _object(o, "tileoffset")) {
            const Obj off{*offset, "the tile offset of " + o.about};
            out.tile_offset = {int(_integer(off, "x", 0, INT_MIN, INT_MAX)), int(_integer(off, "y", 0, INT_MIN, INT_MAX))};
        }
        out.properties = _properties(o, 0);
        // No image here is no fault: in a collection of images each tile brings its own, read in
        // _tile_data.
        if (const std::string image = _text(o, "image"); !image.empty()) {
            // Must be read before the image, which is asked for together with this colour.
            out.transparent_color = _color(o, "transparentcolor");
            out.image_source = beside(_file.path, image);
            out.image = _check(o, [&] { return _context.images.get(out.image_source, out.transparent_color); });
        }
        if (const auto* tiles = _array(o, "tiles"))
            for (std::size_t i = 0; i < tiles->size(); ++i) out.tiles.push_back(_tile_data(_object_in(*tiles, i, "the tiles of " + o.about, "tile")));
        // Comes last, when the sizes, the image and the tiles are all in place, as it works on the
        // tileset as a whole.
        _check(o, [&] { finish_tileset(out); });
        return out;
    }

    engine::TileData _tile_data(const Obj& in) {
        engine::TileData out;
        out.id = std::uint32_t(_integer(in, "id", std::nullopt, 0, UINT32_MAX));
        // The id takes the place of the position in the list, and the two differ: the first entry,
        // "tile 1 of the tiles of tileset "a"", with id 0 becomes "tile 0 of the tiles of tileset
        // "a"".
        const Obj o{in.members, "tile " + std::to_string(out.id) + where_in(in.about)};
        out.type = _type_of(o);
        out.probability = _real(o, "probability", 1.0);
        out.properties = _properties(o, 0);
        if (const std::string image = _text(o, "image"); !image.empty()) {
            out.image_source = beside(_file.path, image);
            out.image = _check(o, [&] { return _context.images.get(out.image_source, _color(o, "transparentcolor")); });
        }
        if (const auto* frames = _array(o, "animation"))
            for (std::size_t i = 0; i < frames->size(); ++i) {
                const Obj frame = _object_in(*frames, i, "the animation of " + o.about, "frame");
                out.animation.push_back({std::uint32_t(_integer(frame, "tileid", std::nullopt, 0, UINT32_MAX)),
                                         int(_integer(frame, "duration", std::nullopt, 0, INT_MAX))});
            }
        if (const auto* shapes = _object(o, "objectgroup")) {
            // These shapes are read by the same method as a map's objects, but flagged as not on a
            // map, so they may not use templates and their tiles are not looked up.
            const Obj group{*shapes, "the collision shapes of " + o.about};
            if (const auto* objects = _array(group, "objects"))
                for (std::size_t i = 0; i < objects->size(); ++i)
                    out.collision.push_back(_map_object(_object_in(*objects, i, group.about, "object"), false));
        }
        return out;
    }

    // -- layers

    void _layers(const Obj& parent, std::vector<engine::Layer>& out, int depth) {
        const auto* list = _array(parent, "layers");
        if (list == nullptr) return;
        for (std::size_t i = 0; i < list->size(); ++i) {
            const Obj in = _object_in(*list, i, "the layers of " + parent.about, "layer");
            const std::string name = _text(in, "name");
            const Obj o{in.members, name.empty() ? in.about : "layer " + in_quotes(name)};
            engine::Layer layer = _common(o);
            // For a layer "type" is its kind, which decides how the rest is read; the user's own
            // class is under "class", read by _common. A layer with no "type" is refused below as
            // unknown.
            const std::string kind = _text(o, "type");
            if (kind == "tilelayer") {
                layer.content = _tile_layer(o);
            } else if (kind == "objectgroup") {
                layer.content = _object_layer(o);
            } else if (kind == "imagelayer") {
                layer.content = _image_layer(o);
            } else if (kind == "group") {
                // Refused before going down, so nested groups cannot exhaust the stack. A group in
                // the map is level 1, a group inside that one level 2.
                _check(o, [&] { check_depth(depth); });
                engine::GroupLayer group;
                _layers(o, group.layers, depth + 1);
                layer.content = std::move(group);
            } else {
                _fail(o.about + ": unknown layer type " + in_quotes(kind));
            }
            out.push_back(std::move(layer));
        }
    }

    // Reads what the four kinds of layer share. The defaults matter for files that leave members
    // out: visible, opaque, moving with the map at parallax 1, and no tint at all rather than a
    // white one.
    engine::Layer _common(const Obj& o) const {
        engine::Layer out;
        out.name = _text(o, "name");
        out.id = int(_integer(o, "id", 0, 0, INT_MAX));
        out.type = _text(o, "class");
        out.visible = _boolean(o, "visible", true);
        out.opacity = _real(o, "opacity", 1.0);
        out.tint = _color(o, "tintcolor");
        out.offset = {_real(o, "offsetx", 0.0), _real(o, "offsety", 0.0)};
        out.parallax = {_real(o, "parallaxx", 1.0), _real(o, "parallaxy", 1.0)};
        out.properties = _properties(o, 0);
        return out;
    }

    // A finite map's layer is one area filled from its own "data". An infinite map's layer is the
    // smallest rectangle around its chunks, each of which fills its part. Encoding and compression
    // are read from the layer and hold for all its chunks.
    engine::TileLayer _tile_layer(const Obj& o) {
        std::string encoding = _text(o, "encoding");
        // With no encoding given, the data is a plain JSON array of tile ids.
        if (encoding.empty()) encoding = "csv";
        const std::string compression = _text(o, "compression");
        if (encoding != "csv" && encoding != "base64") _fail(o.about + ": unknown encoding " + in_quotes(encoding));
        if (!compression.empty() && encoding != "base64")
            _fail(o.about + ": only base64 data is compressed, not an array of tile ids");
        if (!_map.infinite) {
            if (o.find("chunks") != nullptr) _fail(o.about + ": only an infinite map's layer data is in chunks");
            // A layer that leaves out its size takes the map's, and its corner is then 0, 0.
            const engine::CellRect area = _check(o, [&] {
                return cell_rect(_integer(o, "x", 0, INT_MIN, INT_MAX), _integer(o, "y", 0, INT_MIN, INT_MAX),
                                 _integer(o, "width", _map.width, 1, INT_MAX), _integer(o, "height", _map.height, 1, INT_MAX));
            });
            // The layer is made before any data is decoded, so one that asks for too many cells is
            // refused first. Its far edges are added in 64 bits, where two ints cannot overflow.
            engine::TileLayer layer = _check(o, [&] {
                return make_tile_layer(area.x, area.y, std::int64_t{area.x} + area.width, std::int64_t{area.y} + area.height,
                                       false, _context);
            });
            _fill(layer, area, o, encoding, compression);
            return layer;
        }
        // An infinite map's layer spans its chunks.
        if (o.find("data") != nullptr) _fail(o.about + ": an infinite map's layer data is in \"chunks\"");
        std::vector<std::pair<Obj, engine::CellRect>> chunks;
        // Start inside out, so that the first chunk sets all four edges. Chunks 16 wide at x -16
        // and x 0 give left -16 and right 16, a layer 32 cells wide. With no chunks, left stays
        // greater than right and is passed on that way.
        std::int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
        if (const auto* list = _array(o, "chunks"))
            for (std::size_t i = 0; i < list->size(); ++i) {
                const Obj chunk = _object_in(*list, i, "the chunks of " + o.about, "chunk");
                const engine::CellRect area = _check(chunk, [&] {
                    return cell_rect(_integer(chunk, "x", std::nullopt, INT_MIN, INT_MAX),
                                     _integer(chunk, "y", std::nullopt, INT_MIN, INT_MAX),
                                     _integer(chunk, "width", std::nullopt, 1, INT_MAX),
                                     _integer(chunk, "height", std::nullopt, 1, INT_MAX));
                });
                left = std::min<std::int64_t>(left, area.x);
                top = std::min<std::int64_t>(top, area.y);
                right = std::max(right, std::int64_t{area.x} + area.width);
                bottom = std::max(bottom, std::int64_t{area.y} + area.height);
                chunks.emplace_back(chunk, area);
            }
        // The chunks are gone through twice, because the layer can be sized only when the last of
        // them is known.
        engine::TileLayer layer = _check(o, [&] { return make_tile_layer(left, top, right, bottom, true, _context); });
        for (const auto& [chunk, area] : chunks) _fill(layer, area, chunk, encoding, compression);
        return layer;
    }

    // Reads the cells of `area` from the "data" of `holder` (the layer or one of its chunks).
    void _fill(engine::TileLayer& layer, engine::CellRect area, const Obj& holder, const std::string& encoding,
              const std::string& compression) const {
        // Multiplied as std::size_t, since two ints can pass INT_MAX; at their largest they give
        // less than 2^62, which 64 bits hold.
        const std::size_t count = std::size_t(area.width) * std::size_t(area.height);
        const Value* data = holder.find("data");
        if (data == nullptr) _fail(holder.about + " has no \"data\"");
        std::vector<std::uint32_t> words;
        if (encoding == "base64") {
            if (!data->is_string()) _wrong_kind(holder, "data", *data, "a base64 string");
            words = _check(holder, [&] { return read_base64(data->as_string(), compression, count); });
        } else if (data->is_words()) {
            // Counted before the copy, so data of the wrong length costs no second array.
            _check(holder, [&] { check_count(data->as_words().size(), count); });
            words = data->as_words();
        } else {
            // An array of something else than tile ids: say which value is not one.
            if (!data->is_array()) _wrong_kind(holder, "data", *data, "an array of tile ids");
            const Array& ids = data->as_array();
            for (std::size_t i = 0; i < ids.size(); ++i) {
                // A tile id is an integer from 0 to 4294967295, so -1, 1.5 and 4294967296 are each
                // refused, with their position counted from 1.
                const bool word = ids[i].is_integer() && ids[i].as_integer().digits.empty() && ids[i].as_integer().value >= 0 &&
                                  ids[i].as_integer().value <= std::int64_t{UINT32_MAX};
                if (!word) _fail(holder.about + ": value " + std::to_string(i + 1) + " of \"data\" is not a tile id");
            }
            _check(holder, [&] { check_count(ids.size(), count); });
        }
        // For an infinite map `holder` is the chunk, so a bad cell is reported with its chunk and
        // not just its layer.
        _check(holder, [&] { put_cells(layer, area, words, _map); });
    }

    // Its objects are flagged as on the map: they may come from templates, and their tiles are
    // checked against the tilesets already read.
    engine::ObjectLayer _object_layer(const Obj& o) const {
        engine::ObjectLayer out;
        out.color = _color(o, "color");
        out.order = _check(o, [&] { return parse_object_order(_text(o, "draworder")); });
        if (const auto* objects = _array(o, "objects"))
            for (std::size_t i = 0; i < objects->size(); ++i)
                out.objects.push_back(_map_object(_object_in(*objects, i, o.about, "object"), true));
        return out;
    }

    // An object of a layer (`on_map`), of a tile's collision shapes or of a template. An object
    // made from a template starts as the template's, and what it says itself replaces that.
    engine::MapObject _map_object(const Obj& in, bool on_map) const {
        engine::MapObject out;
        out.id = int(_integer(in, "id", 0, 0, INT_MAX));
        // The id replaces the position: "object 3 of layer "npcs"" with id 12 becomes "object 12
        // of layer "npcs"".
        const Obj o{in.members, "object " + std::to_string(out.id) + where_in(in.about)};
        const bool templated = o.find("template") != nullptr;
        if (templated) {
            if (!on_map) _fail(o.about + ": only a map's objects are made from templates");
            const std::filesystem::path path = beside(_file.path, _text(o, "template"));
            // The return type is written out because a lambda would otherwise return a copy of the
            // template.
            const ObjectTemplate& made_from = _check(o, [&]() -> const ObjectTemplate& { return read_template_file(path, _context); });
            // The assignment below overwrites the whole object, so the instance's own id is set
            // aside and put back.
            const int id = out.id;
            out = made_from.object;
            out.id = id;
            // The template's tile is counted from the first id of the template's own tileset, so
            // it must be converted before it means anything in this map.
            out.tile = _check(o, [&] { return template_tile(made_from, _map); });
        }
        // Asks whether the member is there, not whether it is empty, so an instance with "name":
        // "" clears the name its template gave.
        if (o.find("name") != nullptr) out.name = _text(o, "name");
        if (o.find("class") != nullptr || o.find("type") != nullptr) out.type = _type_of(o);
        // Here and below the default is the value already in `out`: an instance that gives no
        // "rotation" keeps the template's 45, and an object without a template keeps what a new
        // one has.
        out.position = {_real(o, "x", out.position.x), _real(o, "y", out.position.y)};
        // The editor takes an instance's own size only when it gives both sides.
        if (!templated || (o.find("width") != nullptr && o.find("height") != nullptr)) {
            out.width = _real(o, "width", out.width);
            out.height = _real(o, "height", out.height);
        }
        out.rotation = _real(o, "rotation", out.rotation);
        out.visible = _boolean(o, "visible", out.visible);
        out.properties = merged(out.properties, _properties(o, 0));
        // The first form found decides, so "gid" wins over "ellipse", and "ellipse": false counts
        // as not given. With none of them the shape stays as it was, the template's or that of a
        // new object.
        if (o.find("gid") != nullptr) {
            _shape(out, engine::ObjectShape::tile);
            // The full 32 bits are allowed, because Tiled keeps a tile's flips in the top bits of
            // the same number.
            out.tile = cell_of(std::uint32_t(_integer(o, "gid", 0, 0, UINT32_MAX)));
        } else if (_boolean(o, "ellipse", false)) {
            _shape(out, engine::ObjectShape::ellipse);
        } else if (_boolean(o, "point", false)) {
            _shape(out, engine::ObjectShape::point);
        } else if (const auto* polygon = _array(o, "polygon")) {
            _shape(out, engine::ObjectShape::polygon);
            out.points = _points(*polygon, "the polygon of " + o.about);
        } else if (const auto* polyline = _array(o, "polyline")) {
            _shape(out, engine::ObjectShape::polyline);
            out.points = _points(*polyline, "the polyline of " + o.about);
        } else if (const auto* text_object = _object(o, "text")) {
            _shape(out, engine::ObjectShape::text);
            out.text = _object_text(Obj{*text_object, "the text of " + o.about});
        }
        // A tile's collision shapes are read with their tileset, before the map's tilesets are all known.
        if (on_map) _check(o, [&] { check_tile(_map, out.tile, "it"); });
        return out;
    }

    // Makes `object` a `kind`, dropping what its former shape had.
    static void _shape(engine::MapObject& object, engine::ObjectShape kind) {
        object.shape = kind;
        // Clears all three whatever the kind, so callers must set the new tile, points or text
        // after this call. Position, size and properties are kept.
        object.tile = {};
        object.points.clear();
        object.text = {};
    }

    // A coordinate left out is 0, and the points keep the order of the file, which is the order
    // they are joined in.
    std::vector<engine::MapPoint> _points(const Array& list, const std::string& about) const {
        std::vector<engine::MapPoint> out;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Obj p = _object_in(list, i, about, "point");
            out.push_back({_real(p, "x", 0.0), _real(p, "y", 0.0)});
        }
        return out;
    }

    engine::ObjectText _object_text(const Obj& o) const {
        engine::ObjectText out;
        out.text = _text(o, "text");
        // The font family and the colour are replaced only when the file gives them; otherwise
        // they keep what a new ObjectText holds.
        if (o.find("fontfamily") != nullptr) out.font_family = _text(o, "fontfamily");
        // A size of 0 is refused, so text always has a height; 16 applies when none is given.
        out.pixel_size = int(_integer(o, "pixelsize", 16, 1, INT_MAX));
        out.wrap = _boolean(o, "wrap", false);
        if (const auto c = _color(o, "color")) out.color = *c;
        out.bold = _boolean(o, "bold", false);
        out.italic = _boolean(o, "italic", false);
        out.underline = _boolean(o, "underline", false);
        out.strikeout = _boolean(o, "strikeout", false);
        out.kerning = _boolean(o, "kerning", true);
        out.horizontal = _check(o, [&] { return parse_horizontal(_text(o, "halign")); });
        out.vertical = _check(o, [&] { return parse_vertical(_text(o, "valign")); });
        return out;
    }

    engine::ImageLayer _image_layer(const Obj& o) {
        engine::ImageLayer out;
        out.repeat_x = _boolean(o, "repeatx", false);
        out.repeat_y = _boolean(o, "repeaty", false);
        const std::string image = _text(o, "image");
        // An image layer with no image is allowed and keeps its repeat settings. Its transparent
        // colour is then not looked at, not even to refuse a malformed one.
        if (image.empty()) return out;
        out.transparent_color = _color(o, "transparentcolor");
        out.image_source = beside(_file.path, image);
        out.image = _check(o, [&] { return _context.images.get(out.image_source, out.transparent_color); });
        return out;
    }

    // Held by reference, like the context below, so both must outlive the reader. Its path is the
    // one that faults name and relative paths start from.
    const SourceFile& _file;
    // Shared with the other files of the same load, so an image or template fetched here is there
    // for them too.
    LoadContext& _context;
    // Obj and the pointers from _array and _object lead into this tree, so it must not change once
    // the constructor is done.
    Value _root;
    // Stays empty when a tileset or a template is read, so nothing on those paths may look up a
    // tile in it.
    engine::TileMap _map;  // being read: its tilesets come first, to check the cells against
};

}  // namespace

// The reader is a temporary that lasts until the end of the statement, and the map is moved out of
// it before then.
engine::TileMap read_tmj(const SourceFile& file, LoadContext& context) { return Tmj(file, context).map(); }

// The tileset's `source` is left unset, since this text may have come from any path; the callers
// that know the path fill it in.
engine::Tileset read_tsj(const SourceFile& file, std::uint32_t first_gid, LoadContext& context) {
    return Tmj(file, context).tileset_file(first_gid);
}

// The template returned owns its object and paths and holds nothing of the tree, so it can be kept
// in the context after this reader is gone.
ObjectTemplate read_tj(const SourceFile& file, LoadContext& context) { return Tmj(file, context).object_template(); }

}  // namespace maps::internal
