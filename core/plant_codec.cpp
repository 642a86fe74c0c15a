#include "core/plant_codec.hpp"

#include <functional>
#include <utility>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/farming.hpp"

namespace core {
namespace {

const std::vector<Plante>* plants_in(const std::any& value) {
    if (const auto* plants = std::any_cast<std::vector<Plante>>(&value)) return plants;
    if (const auto* ref = std::any_cast<std::reference_wrapper<const std::vector<Plante>>>(&value))
        return &ref->get();
    if (const auto* ref = std::any_cast<std::reference_wrapper<std::vector<Plante>>>(&value))
        return &ref->get();
    return nullptr;
}

[[noreturn]] void refuse(std::size_t index, const std::string& what) {
    throw std::invalid_argument("\"plantes\"[" + std::to_string(index) + "]" + what);
}

int coordinate(const json::Value& v, std::size_t index) {
    const std::optional<std::int64_t> n = v.as_int64();
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        refuse(index, ": \"pos\" holds an integer too large for a grid position");
    return static_cast<int>(*n);
}

}  // namespace

json::Value encode_plantes(const std::any& value) {
    const std::vector<Plante>* plants = plants_in(value);
    if (plants == nullptr) throw std::invalid_argument("expected a list of plants (std::vector<core::Plante>)");
    json::Array array;
    array.reserve(plants->size());
    for (const Plante& p : *plants) {
        json::Object object;
        object.reserve(2);
        object.push_back({"pos", json::Array{json::Value(p.grid_pos.x), json::Value(p.grid_pos.y)}});
        object.push_back({"nom", json::Value(p.nom)});
        array.emplace_back(std::move(object));
    }
    return json::Value(std::move(array));
}

std::any decode_plantes(const json::Value& value) {
    if (!value.is_array()) throw std::invalid_argument("\"plantes\" is not an array");
    const json::Array& array = value.as_array();
    std::vector<Plante> plants;
    plants.reserve(array.size());
    for (std::size_t i = 0; i < array.size(); ++i) {
        const json::Value& item = array[i];
        if (!item.is_object()) refuse(i, " is not an object");
        const json::Value* pos = item.find("pos");
        if (pos == nullptr) refuse(i, " has no \"pos\"");
        if (!pos->is_array() || pos->as_array().size() < 2 || !pos->as_array()[0].is_integer() ||
            !pos->as_array()[1].is_integer())
            refuse(i, ": \"pos\" is not an array of at least two integers");
        const json::Value* nom = item.find("nom");
        if (nom == nullptr) refuse(i, " has no \"nom\"");
        if (!nom->is_string()) refuse(i, ": \"nom\" is not a string");

        Plante& plant = plants.emplace_back(GridPos{coordinate(pos->as_array()[0], i), coordinate(pos->as_array()[1], i)});
        plant.nom = nom->as_string();
    }
    return std::any(std::move(plants));
}

}  // namespace core
