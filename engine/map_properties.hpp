/** @file Typed properties, as a map editor attaches them to a map, its layers, tiles and objects. */
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tarvelune/graphics/image.hpp"

namespace engine {

struct Property;
struct ClassProperty;

/// A "file" property: the path named, joined to the folder of the file that named it (empty
/// when the property names no file).
struct FileProperty {
    std::filesystem::path path;  ///< as a program opens it, from the current folder

    /// Same path, as written.
    friend bool operator==(const FileProperty&, const FileProperty&) = default;
};

/// An "object" property: the id of an object of the map, 0 for none.
struct ObjectProperty {
    int id = 0;  ///< an object's id, unique in its map

    /// Same id.
    friend bool operator==(ObjectProperty, ObjectProperty) = default;
};

/// What a property holds, by its type: "string", "int", "float", "bool", "color", "file",
/// "object" and "class".
using PropertyValue =
    std::variant<std::string, std::int64_t, double, bool, gfx::Rgba, FileProperty, ObjectProperty, ClassProperty>;

/// Named values in the order they were given; a name is looked up from the start, so the first
/// property of a name is the one found.
class Properties {
public:
    /// The first property called `name`, or nullptr.
    const Property* find(std::string_view name) const;

    /// The value of the property called `name` when it holds a T (std::string, std::int64_t,
    /// double, bool, gfx::Rgba, FileProperty, ObjectProperty or ClassProperty), else nullptr.
    template <typename T>
    const T* get(std::string_view name) const;

    /// Gives the first property called `name` that value and no custom type; adds it at the end
    /// when there is none of that name.
    void set(std::string name, PropertyValue value);

    /// Adds a property at the end, whatever its name.
    void add(Property property);

    std::size_t size() const;                              ///< how many properties
    bool empty() const;                                    ///< whether there are none
    std::vector<Property>::const_iterator begin() const;  ///< the first property
    std::vector<Property>::const_iterator end() const;    ///< past the last property

    /// The same properties, in the same order.
    friend bool operator==(const Properties& a, const Properties& b);

private:
    std::vector<Property> _list;
};

/// A "class" property: a value made of named members, each a property of its own.
struct ClassProperty {
    Properties members;  ///< in the order given

    /// Same members.
    friend bool operator==(const ClassProperty&, const ClassProperty&) = default;
};

/// One property.
struct Property {
    std::string name;          ///< its name, unique among its neighbours in a well-made map
    PropertyValue value;       ///< its value, of its type
    std::string custom_type;   ///< the custom enum or class type it was declared with; empty for none

    /// Same name, value and custom type.
    friend bool operator==(const Property&, const Property&) = default;
};

// Defined here, where Property is complete.
inline std::size_t Properties::size() const { return _list.size(); }
inline bool Properties::empty() const { return _list.empty(); }
inline std::vector<Property>::const_iterator Properties::begin() const { return _list.begin(); }
inline std::vector<Property>::const_iterator Properties::end() const { return _list.end(); }

template <typename T>
const T* Properties::get(std::string_view name) const {
    const Property* property = find(name);
    return property == nullptr ? nullptr : std::get_if<T>(&property->value);
}

}  // namespace engine
