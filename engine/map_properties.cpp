/*
 * Keeps properties in a plain list searched from the start, so of two with the same name the later
 * one is out of reach of find() and set(), though iteration and comparison still see it.
 */
#include "tarvelune/engine/map_properties.hpp"

#include <algorithm>
#include <utility>

namespace engine {

const Property* Properties::find(std::string_view name) const {
    const auto found = std::find_if(_list.begin(), _list.end(), [&](const Property& p) { return p.name == name; });
    return found == _list.end() ? nullptr : &*found;
}

void Properties::set(std::string name, PropertyValue value) {
    const auto found = std::find_if(_list.begin(), _list.end(), [&](const Property& p) { return p.name == name; });
    if (found == _list.end()) {
        // Growing the list may move its elements, so a pointer from find() or get() must not be
        // kept across this.
        _list.push_back({std::move(name), std::move(value), {}});
        return;
    }
    found->value = std::move(value);
    found->custom_type.clear();
}

void Properties::add(Property property) { _list.push_back(std::move(property)); }

bool operator==(const Properties& a, const Properties& b) { return a._list == b._list; }

}  // namespace engine
