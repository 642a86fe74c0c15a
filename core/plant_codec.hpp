/** @file How plants are stored: {"pos": [x, y], "nom": name} objects, nothing else of a plant. */
#pragma once

#include <any>
#include <optional>
#include <string>
#include <vector>

#include "tarvelune/core/farming.hpp"
#include "tarvelune/core/json_reader.hpp"
#include "tarvelune/core/json_value.hpp"

namespace core {

/// The plants held by `value`: a std::vector<Plante> or a std::reference_wrapper to one;
/// nullptr for anything else.
const std::vector<Plante>* plants_in(const std::any& value) noexcept;

/// The plants of `plantes` (see plants_in) as a JSON array of plant objects. Throws
/// std::invalid_argument for a value that holds no plants.
json::Value encode_plantes(const std::any& plantes);

/// Appends the text json::write gives for encode_plantes(plants) at nesting `level`, without
/// building the values first. Throws std::invalid_argument for a name that is not UTF-8.
void write_plantes(const std::vector<Plante>& plants, int level, std::string& out);

/// The std::vector<Plante> of a JSON array of plant objects; every field but the position and
/// the name takes its default. Throws std::invalid_argument, naming the plant and the member,
/// for a value that is not such an array.
std::any decode_plantes(const json::Value& value);

/// decode_plantes on the value as it is read, without building it first: same plants, same
/// refusals. A repeated key starts over, so the last value is the one decoded.
class PlantReader final : public json::MemberSink {
public:
    ///@{
    /// The member's value as it is read (see json::MemberSink).
    void begin() override;
    void scalar(json::Value&& value) override;
    void integer(std::string_view digits) override;
    void start_array() override;
    void end_array() override;
    void start_object() override;
    void key(std::string_view key) override;
    void end_object() override;
    ///@}

    /// Plants to make room for at once, from the text's size, so the list is not moved as it grows.
    void expect(std::size_t plants) { _expected = plants; }

    bool seen() const { return _seen; }  ///< whether the member was in the text at all

    /// The plants read. Throws std::invalid_argument with decode_plantes' message when the
    /// value was refused.
    std::vector<Plante> take();

private:
    enum class Where { value, array, plant, pos };
    enum class Field { pos, nom, other };
    enum class Coordinate { not_integer, too_large, fits };

    void refuse(std::string message);
    void element_is_not_an_object();
    void pos_element(Coordinate coordinate, int value);
    void finish_plant();

    bool _seen = false;
    std::string _error;  ///< the first refusal, if any
    std::vector<Plante> _plants;
    Where _where = Where::value;
    int _skip = 0;  ///< > 0 inside a value that is ignored
    std::size_t _index = 0;
    std::size_t _expected = 0;
    Field _field = Field::other;  ///< the member of the plant whose value comes next
    bool _pos_seen = false;
    bool _pos_is_array = false;
    std::size_t _pos_count = 0;
    Coordinate _coordinate[2] = {};
    int _xy[2] = {};
    bool _nom_seen = false;
    std::optional<std::string> _nom;  ///< nothing when "nom" is not a string
};

}  // namespace core
