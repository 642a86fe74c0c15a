#include "tarvelune/core/plant_codec.hpp"

#include <charconv>
#include <functional>
#include <limits>
#include <stdexcept>
#include <utility>

#include "tarvelune/core/json_writer.hpp"

namespace core {
namespace {

// The refusals, shared by the two decoders so they say the same.
const char* const NOT_AN_ARRAY = "\"plantes\" is not an array";
const char* const NOT_AN_OBJECT = " is not an object";
const char* const NO_POS = " has no \"pos\"";
const char* const BAD_POS = ": \"pos\" is not an array of at least two integers";
const char* const NO_NOM = " has no \"nom\"";
const char* const BAD_NOM = ": \"nom\" is not a string";
const char* const POS_TOO_LARGE = ": \"pos\" holds an integer too large for a grid position";

std::string plant_error(std::size_t index, const char* what) {
    return "\"plantes\"[" + std::to_string(index) + "]" + what;
}

std::optional<int> as_coordinate(const json::Value& v) {
    const std::optional<std::int64_t> n = v.as_int64();
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(*n);
}

void append_int(int value, std::string& out) {
    char digits[16];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

}  // namespace

const std::vector<Plante>* plants_in(const std::any& value) noexcept {
    if (const auto* plants = std::any_cast<std::vector<Plante>>(&value)) return plants;
    if (const auto* ref = std::any_cast<std::reference_wrapper<const std::vector<Plante>>>(&value))
        return &ref->get();
    if (const auto* ref = std::any_cast<std::reference_wrapper<std::vector<Plante>>>(&value))
        return &ref->get();
    return nullptr;
}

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

void write_plantes(const std::vector<Plante>& plants, int level, std::string& out) {
    if (plants.empty()) {
        out += "[]";
        return;
    }
    out += '[';
    for (std::size_t i = 0; i < plants.size(); ++i) {
        const Plante& p = plants[i];
        if (i > 0) out += ',';
        json::write_line_break(level + 1, out);
        out += '{';
        json::write_line_break(level + 2, out);
        out += "\"pos\": [";
        json::write_line_break(level + 3, out);
        append_int(p.grid_pos.x, out);
        out += ',';
        json::write_line_break(level + 3, out);
        append_int(p.grid_pos.y, out);
        json::write_line_break(level + 2, out);
        out += "],";
        json::write_line_break(level + 2, out);
        out += "\"nom\": ";
        json::write_string(p.nom, out);
        json::write_line_break(level + 1, out);
        out += '}';
    }
    json::write_line_break(level, out);
    out += ']';
}

std::any decode_plantes(const json::Value& value) {
    if (!value.is_array()) throw std::invalid_argument(NOT_AN_ARRAY);
    const json::Array& array = value.as_array();
    std::vector<Plante> plants;
    plants.reserve(array.size());
    for (std::size_t i = 0; i < array.size(); ++i) {
        const json::Value& item = array[i];
        const auto refuse = [i](const char* what) { throw std::invalid_argument(plant_error(i, what)); };
        if (!item.is_object()) refuse(NOT_AN_OBJECT);
        const json::Value* pos = item.find("pos");
        if (pos == nullptr) refuse(NO_POS);
        if (!pos->is_array() || pos->as_array().size() < 2 || !pos->as_array()[0].is_integer() ||
            !pos->as_array()[1].is_integer())
            refuse(BAD_POS);
        const json::Value* nom = item.find("nom");
        if (nom == nullptr) refuse(NO_NOM);
        if (!nom->is_string()) refuse(BAD_NOM);
        const std::optional<int> x = as_coordinate(pos->as_array()[0]);
        const std::optional<int> y = as_coordinate(pos->as_array()[1]);
        if (!x || !y) refuse(POS_TOO_LARGE);

        plants.emplace_back(GridPos{*x, *y}).nom = nom->as_string();
    }
    return std::any(std::move(plants));
}

void PlantReader::begin() {
    const std::size_t expected = _expected;
    *this = PlantReader();
    _expected = expected;
    _seen = true;
}

void PlantReader::refuse(std::string message) {
    if (_error.empty()) _error = std::move(message);
}

void PlantReader::element_is_not_an_object() {
    refuse(plant_error(_index, NOT_AN_OBJECT));
    ++_index;
}

void PlantReader::scalar(json::Value&& value) {
    if (_skip > 0) return;
    switch (_where) {
        case Where::value: refuse(NOT_AN_ARRAY); return;
        case Where::array: element_is_not_an_object(); return;
        case Where::plant:
            if (_field == Field::pos) {
                _pos_seen = true;
                _pos_is_array = false;
            } else if (_field == Field::nom) {
                _nom_seen = true;
                if (value.is_string())
                    _nom = std::move(value.as_string());
                else
                    _nom.reset();
            }
            return;
        case Where::pos:
            if (value.is_integer()) {
                integer(value.integer_text());
                return;
            }
            pos_element(Coordinate::not_integer, 0);
            return;
    }
}

void PlantReader::integer(std::string_view digits) {
    if (_skip > 0 || _where != Where::pos) {
        scalar(json::Value::integer(std::string(digits)));
        return;
    }
    int value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    pos_element(ec == std::errc() && end == digits.data() + digits.size() ? Coordinate::fits : Coordinate::too_large, value);
}

void PlantReader::pos_element(Coordinate coordinate, int value) {
    if (_pos_count < 2) {
        _coordinate[_pos_count] = coordinate;
        _xy[_pos_count] = value;
    }
    ++_pos_count;
}

void PlantReader::start_array() {
    if (_skip > 0) {
        ++_skip;
        return;
    }
    switch (_where) {
        case Where::value:
            _where = Where::array;
            _plants.reserve(_expected);
            return;
        case Where::array: element_is_not_an_object(); break;
        case Where::plant:
            if (_field == Field::pos) {
                _pos_seen = true;
                _pos_is_array = true;
                _pos_count = 0;
                _where = Where::pos;
                return;
            }
            if (_field == Field::nom) _nom_seen = true, _nom.reset();
            break;
        case Where::pos: pos_element(Coordinate::not_integer, 0); break;
    }
    _skip = 1;
}

void PlantReader::end_array() {
    if (_skip > 0) {
        --_skip;
        return;
    }
    if (_where == Where::pos) _where = Where::plant;
}

void PlantReader::start_object() {
    if (_skip > 0) {
        ++_skip;
        return;
    }
    switch (_where) {
        case Where::value: refuse(NOT_AN_ARRAY); break;
        case Where::array:
            _where = Where::plant;
            _pos_seen = _nom_seen = false;
            return;
        case Where::plant:
            if (_field == Field::pos) _pos_seen = true, _pos_is_array = false;
            if (_field == Field::nom) _nom_seen = true, _nom.reset();
            break;
        case Where::pos: pos_element(Coordinate::not_integer, 0); break;
    }
    _skip = 1;
}

void PlantReader::key(std::string_view key) {
    if (_skip == 0) _field = key == "pos" ? Field::pos : key == "nom" ? Field::nom : Field::other;
}

void PlantReader::end_object() {
    if (_skip > 0) {
        --_skip;
        return;
    }
    finish_plant();
    _where = Where::array;
    ++_index;
}

void PlantReader::finish_plant() {
    if (!_error.empty()) return;  // the value is refused already; the rest is only read through
    const char* problem = nullptr;
    if (!_pos_seen)
        problem = NO_POS;
    else if (!_pos_is_array || _pos_count < 2 || _coordinate[0] == Coordinate::not_integer ||
             _coordinate[1] == Coordinate::not_integer)
        problem = BAD_POS;
    else if (!_nom_seen)
        problem = NO_NOM;
    else if (!_nom)
        problem = BAD_NOM;
    else if (_coordinate[0] != Coordinate::fits || _coordinate[1] != Coordinate::fits)
        problem = POS_TOO_LARGE;
    if (problem != nullptr) {
        refuse(plant_error(_index, problem));
        return;
    }
    _plants.emplace_back(GridPos{_xy[0], _xy[1]}).nom = std::move(*_nom);
}

std::vector<Plante> PlantReader::take() {
    if (!_error.empty()) throw std::invalid_argument(_error);
    return std::move(_plants);
}

}  // namespace core
