/*
 * Writes plants as JSON and rebuilds them from a stream of parse events. The encoder looks at what
 * the std::any holds: a list or a view goes through a text cache, a plain vector is formatted
 * directly, and both end in the same per-plant writer. The decoder hands out a state machine that
 * tracks where it stands, notes what each member held, and judges a plant only when its object
 * closes. Events must therefore arrive properly nested, with finish() last.
 */
#include "tarvelune/core/plant_codec.hpp"

#include <charconv>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "internal/list_text_cache.hpp"

namespace core {
namespace {

const char* const NOT_A_LIST = "expected a list of plants (std::vector<core::Plante>)";
const char* const NOT_AN_ARRAY = "\"plantes\" is not an array";
const char* const NOT_AN_OBJECT = " is not an object";
const char* const NO_POS = " has no \"pos\"";
const char* const BAD_POS = ": \"pos\" is not an array of two integers";
const char* const NO_NOM = " has no \"nom\"";
const char* const BAD_NOM = ": \"nom\" is not a string";
const char* const POS_TOO_LARGE = ": \"pos\" holds an integer too large for a grid position";

void write_plant(const Plante& p, json::Writer& out) {
    out.begin_object();
    out.key("pos");
    out.begin_array();
    out.integer(p.grid_pos.x);
    out.integer(p.grid_pos.y);
    out.end_array();
    out.key("nom");
    out.string(p.nom);
    out.end_object();
}

// The pointer form of any_cast gives null on a mismatch instead of throwing, so the forms can be
// tried in turn. The result points into `value` or at the object it refers to, and is good only as
// long as that lives.
template <typename T>
const T* held(const std::any& value) {
    if (const auto* v = std::any_cast<T>(&value)) return v;
    if (const auto* ref = std::any_cast<std::reference_wrapper<const T>>(&value)) return &ref->get();
    if (const auto* ref = std::any_cast<std::reference_wrapper<T>>(&value)) return &ref->get();
    return nullptr;
}

// Reads a "plantes" value event by event. Refuses at the first thing wrong, in text order.
class PlantReader final : public ValueReader {
public:
    void null() override { _scalar(); }
    void boolean(bool) override { _scalar(); }
    void real(double) override { _scalar(); }
    void string(std::string_view text) override {
        if (_skip == 0 && _where == Where::plant && _field == Field::nom) {
            _nom_seen = true;
            _nom.emplace(text);
            return;
        }
        _scalar();
    }
    // A number that does not fit an int is recorded, not refused here: with a 32-bit int,
    // 3000000000 makes from_chars report an error and the element becomes too_large with value 0.
    void integer(std::string_view digits) override {
        if (_skip > 0 || _where != Where::pos) return _scalar();
        int value = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        _pos_element(ec == std::errc() && end == digits.data() + digits.size() ? Coordinate::fits : Coordinate::too_large, value);
    }

    void begin_array() override {
        if (_skip > 0) {
            ++_skip;
            return;
        }
        switch (_where) {
            case Where::value: _where = Where::array; return;
            case Where::array: _refuse_element(); return;
            case Where::plant:
                if (_field == Field::pos) {
                    _pos_seen = true;
                    _pos_is_array = true;
                    _pos_count = 0;
                    _where = Where::pos;
                    return;
                }
                _other_value_in_plant();
                break;
            case Where::pos: _pos_element(Coordinate::not_integer, 0); break;
        }
        // Reached by breaking out of the switch: the nested value has been noted as wrong or
        // ignorable, and its contents must not touch the plant. For "x": {"a": [3]} the depth goes
        // 1, 2, 1, 0, and the 3 is dropped.
        _skip = 1;
    }

    void end_array() override {
        if (_skip > 0) {
            --_skip;
            return;
        }
        if (_where == Where::pos) _where = Where::plant;
    }

    void begin_object() override {
        if (_skip > 0) {
            ++_skip;
            return;
        }
        switch (_where) {
            case Where::value: throw std::invalid_argument(NOT_AN_ARRAY);
            case Where::array:
                _where = Where::plant;
                // Only the two seen flags need clearing: _pos_is_array and _nom are set again
                // whenever their flag is, and are not read before it.
                _pos_seen = _nom_seen = false;
                return;
            case Where::plant: _other_value_in_plant(); break;
            case Where::pos: _pos_element(Coordinate::not_integer, 0); break;
        }
        _skip = 1;
    }

    void key(std::string_view key) override {
        if (_skip == 0) _field = key == "pos" ? Field::pos : key == "nom" ? Field::nom : Field::other;
    }

    void end_object() override {
        if (_skip > 0) {
            --_skip;
            return;
        }
        // Must run before _index moves on, since a refusal names the plant by that index, counted
        // from 0.
        _finish_plant();
        _where = Where::array;
        ++_index;
    }

    // Moves the plants out, so a reader serves for one value.
    std::any finish() override { return std::any(std::move(_plants)); }

private:
    enum class Where { value, array, plant, pos };
    enum class Field { pos, nom, other };
    enum class Coordinate { not_integer, too_large, fits };

    [[noreturn]] void _refuse(const char* what) const {
        throw std::invalid_argument("\"plantes\"[" + std::to_string(_index) + "]" + what);
    }

    [[noreturn]] void _refuse_element() const { _refuse(NOT_AN_OBJECT); }

    void _scalar() {
        if (_skip > 0) return;
        switch (_where) {
            case Where::value: throw std::invalid_argument(NOT_AN_ARRAY);
            case Where::array: _refuse_element();
            case Where::plant: _other_value_in_plant(); return;
            case Where::pos: _pos_element(Coordinate::not_integer, 0); return;
        }
    }

    // A value that is not what its member needs: "pos" not an array, "nom" not a string.
    void _other_value_in_plant() {
        // Overwrites what an earlier "pos" left: [1, 2] followed by a null "pos" ends as a bad
        // one.
        if (_field == Field::pos) _pos_seen = true, _pos_is_array = false;
        if (_field == Field::nom) _nom_seen = true, _nom.reset();
    }

    // Counts every element but stores only the first two, so [1, 2, 3] gives a count of 3 without
    // writing past the arrays.
    void _pos_element(Coordinate coordinate, int value) {
        if (_pos_count < 2) {
            _coordinate[_pos_count] = coordinate;
            _xy[_pos_count] = value;
        }
        ++_pos_count;
    }

    void _finish_plant() {
        if (!_pos_seen) _refuse(NO_POS);
        // Exactly two: a third element would not survive the next save, so the file is not the
        // game's to rewrite.
        if (!_pos_is_array || _pos_count != 2 || _coordinate[0] == Coordinate::not_integer ||
            _coordinate[1] == Coordinate::not_integer)
            _refuse(BAD_POS);
        // Tested before _nom, which may still be engaged from the previous plant, with its text
        // moved away.
        if (!_nom_seen) _refuse(NO_NOM);
        if (!_nom) _refuse(BAD_NOM);
        // Comes last, so a plant with an oversized coordinate and no "nom" is refused for the
        // missing name.
        if (_coordinate[0] != Coordinate::fits || _coordinate[1] != Coordinate::fits) _refuse(POS_TOO_LARGE);
        _plants.emplace_back_then([this](Plante& plante) { plante.nom = std::move(*_nom); }, GridPos{_xy[0], _xy[1]});
    }

    PlantList _plants;
    Where _where = Where::value;
    int _skip = 0;  ///< > 0 inside a value that is ignored
    std::size_t _index = 0;
    Field _field = Field::other;  ///< the member of the plant whose value comes next
    bool _pos_seen = false;
    bool _pos_is_array = false;
    std::size_t _pos_count = 0;
    Coordinate _coordinate[2] = {};
    int _xy[2] = {};
    bool _nom_seen = false;
    std::optional<std::string> _nom;  ///< nothing when "nom" is not a string
};

}  // namespace

Encoder plant_encoder() {
    // Held by shared_ptr, so copies of the returned closure share one cache, while each call of
    // plant_encoder starts a new one.
    auto cache = std::make_shared<internal::ListTextCache>();
    return [cache](const std::any& value, json::Writer& out) {
        std::optional<PlantView> view;
        if (const auto* list = held<PlantList>(value)) view = list->view();
        if (const auto* v = std::any_cast<PlantView>(&value)) view = *v;
        if (view) {
            cache->write(*view, out, write_plant);
            return;
        }
        // A vector bypasses the cache: all its plants are formatted on every call.
        const auto* plants = held<std::vector<Plante>>(value);
        if (plants == nullptr) throw std::invalid_argument(NOT_A_LIST);
        out.begin_array();
        for (const Plante& p : *plants) write_plant(p, out);
        out.end_array();
    };
}

Decoder plant_decoder() {
    // Each call makes a fresh reader, because position, depth and index belong to a single value.
    return [] { return std::make_unique<PlantReader>(); };
}

}  // namespace core
