/** @file The save file's value type: JSON values that keep number kinds, integer digits and member order. */
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace core::json {

/// How deep arrays and objects may nest, in the file and in what is saved. Deeper data is
/// refused rather than risking the stack in the recursive writer and destructors.
inline constexpr int MAX_NESTING = 1000;

/// The kinds of JSON value, in the order of the variant a Value holds.
enum class Kind { null, boolean, integer, real, string, array, object };

/// "null", "a boolean", "an integer", ... for error messages.
std::string_view describe(Kind kind);

class Value;
struct Member;
using Array = std::vector<Value>;   ///< a JSON array
using Object = std::vector<Member>;  ///< in file order; a repeated key is kept as it came

/// A JSON value. An integer keeps its decimal text, so every digit survives a load and a save
/// however large it is; a real is a double; strings are UTF-8.
class Value {
public:
    // Every constructor and special member is defined out of line, where Member is complete:
    // some compilers instantiate the variant's members at the first inline use.
    ///@{
    /// A value of the kind the argument holds; an integral type gives an integer.
    Value() noexcept;
    Value(std::nullptr_t) noexcept;
    Value(bool b) noexcept;
    Value(double d) noexcept;
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    Value(T i) : Value(IntegerDigits{std::to_string(i)}) {}
    Value(std::string s) noexcept;
    Value(std::string_view s);
    Value(const char* s);
    Value(Array a) noexcept;
    Value(Object o) noexcept;
    Value(const Value& other);
    Value(Value&& other) noexcept;
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    ///@}
    ~Value();

    /// An integer from its decimal text, with any number of digits ("-0" and "123456789012345678901"
    /// included). Throws std::invalid_argument for text that is not a JSON integer.
    static Value integer(std::string digits);

    ///@{
    /// The value's kind, and a test for each kind (is_number: an integer or a real).
    Kind kind() const noexcept { return static_cast<Kind>(_data.index()); }
    bool is_null() const noexcept { return kind() == Kind::null; }
    bool is_bool() const noexcept { return kind() == Kind::boolean; }
    bool is_integer() const noexcept { return kind() == Kind::integer; }
    bool is_real() const noexcept { return kind() == Kind::real; }
    bool is_number() const noexcept { return is_integer() || is_real(); }
    bool is_string() const noexcept { return kind() == Kind::string; }
    bool is_array() const noexcept { return kind() == Kind::array; }
    bool is_object() const noexcept { return kind() == Kind::object; }
    ///@}

    ///@{
    /// The value as its own kind; throws std::logic_error when the value is of another kind.
    bool as_bool() const;
    double as_real() const;
    const std::string& integer_text() const;
    const std::string& as_string() const;
    std::string& as_string();
    const Array& as_array() const;
    Array& as_array();
    const Object& as_object() const;
    Object& as_object();
    ///@}

    /// The integer's value when it fits 64 bits; nothing for a larger one or another kind.
    std::optional<std::int64_t> as_int64() const noexcept;

    /// A number as a double: a real as it is, an integer correctly rounded (±infinity beyond the
    /// doubles). Throws std::logic_error for other kinds.
    double number_as_double() const;

    /// Equal when they would be saved as the same text: same kind and content, NaN equal to NaN,
    /// 0.0 and -0.0 different, integers by their digits, members in order.
    friend bool operator==(const Value& a, const Value& b) noexcept;

private:
    struct IntegerDigits {
        std::string digits;
    };
    explicit Value(IntegerDigits digits) noexcept;

    struct Integer {
        std::string digits;
    };
    // Alternatives in the order of Kind.
    std::variant<std::monostate, bool, Integer, double, std::string, Array, Object> _data;
};

/// One member of an object: its key and its value.
struct Member {
    std::string key;  ///< UTF-8, as in the text
    Value value;      ///< the member's value

    /// Same key and equal values.
    friend bool operator==(const Member& a, const Member& b) noexcept = default;
};

}  // namespace core::json
