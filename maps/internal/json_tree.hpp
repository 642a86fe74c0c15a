/** @file A JSON document as the map reader walks it, read through the core's JSON reader, with
 * arrays of tile ids kept as 32-bit words rather than as a value each. */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace maps::internal {

class JsonNode;

/// An object's members in file order.
using JsonMembers = std::vector<std::pair<std::string, JsonNode>>;

/// One JSON value. An array whose every element is a whole number from 0 to 2^32 - 1 (a layer's
/// data: tens of thousands of them) is held as those numbers, four bytes each.
class JsonNode {
public:
    /// What a node holds.
    enum class Kind { null, boolean, integer, real, string, array, words, object };

    /// A whole number as read: its value when it fits 64 bits, else its digits.
    struct Integer {
        std::int64_t value = 0;
        std::string digits;  ///< only for one beyond 64 bits
    };

    JsonNode() = default;
    template <typename T>
    explicit JsonNode(T value) : _data(std::move(value)) {}

    Kind kind() const { return static_cast<Kind>(_data.index()); }
    bool is_null() const { return kind() == Kind::null; }
    bool is_bool() const { return kind() == Kind::boolean; }
    bool is_integer() const { return kind() == Kind::integer; }
    bool is_real() const { return kind() == Kind::real; }
    bool is_number() const { return is_integer() || is_real(); }
    bool is_string() const { return kind() == Kind::string; }
    bool is_array() const { return kind() == Kind::array; }
    bool is_words() const { return kind() == Kind::words; }
    bool is_object() const { return kind() == Kind::object; }

    bool as_bool() const { return std::get<bool>(_data); }
    const Integer& as_integer() const { return std::get<Integer>(_data); }
    double as_real() const { return std::get<double>(_data); }
    const std::string& as_string() const { return std::get<std::string>(_data); }
    const std::vector<JsonNode>& as_array() const { return std::get<std::vector<JsonNode>>(_data); }
    const std::vector<std::uint32_t>& as_words() const { return std::get<std::vector<std::uint32_t>>(_data); }
    const JsonMembers& as_object() const { return std::get<JsonMembers>(_data); }

    /// A number as a double (an integer beyond 64 bits as ±infinity, which no caller takes).
    double number_as_double() const;

    ///@{
    /// For the builder.
    std::vector<JsonNode>& array() { return std::get<std::vector<JsonNode>>(_data); }
    std::vector<std::uint32_t>& words() { return std::get<std::vector<std::uint32_t>>(_data); }
    JsonMembers& object() { return std::get<JsonMembers>(_data); }
    ///@}

private:
    // In the order of Kind.
    std::variant<std::monostate, bool, Integer, double, std::string, std::vector<JsonNode>, std::vector<std::uint32_t>,
                 JsonMembers>
        _data;
};

/// The JSON value `text` holds. Throws core::json::ParseError as the core's reader does.
JsonNode parse_json(std::string_view text);

}  // namespace maps::internal
