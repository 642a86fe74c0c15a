/*
 * Implements a JSON value as a variant with checked access, and the builder that assembles a tree
 * of such values from a run of calls. The kind is the variant's index, so the accessors test it
 * before std::get and report a mismatch through wrong_kind. Integers stay decimal text and become
 * numbers only in as_int64 and number_as_double. In the builder a begin call pushes a container on
 * a stack, _add puts a finished value into the innermost one, and the end call pops it and adds it
 * to its parent, until take hands over the root.
 */
#include "tarvelune/core/json_value.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "internal/json_value_builder.hpp"
#include "tarvelune/core/real_chars.hpp"

namespace core::json {
namespace {

// Reads, for example, "JSON value is a string, not an array".
[[noreturn]] void wrong_kind(Kind wanted, Kind actual) {
    throw std::logic_error("JSON value is " + std::string(describe(actual)) + ", not " +
                           std::string(describe(wanted)));
}

// Accepts "0", "-0" and "-12"; refuses an empty text, a lone "-", "007" and "+1".
bool is_integer_text(std::string_view t) {
    std::size_t i = (!t.empty() && t[0] == '-') ? 1 : 0;
    if (i == t.size()) return false;
    if (t[i] == '0') return i + 1 == t.size();  // no leading zeros
    for (; i < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9') return false;
    return true;
}

// Plain == would make NaN differ from itself and 0.0 equal to -0.0, though they are written as the
// same and as different text.
bool same_real(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

}  // namespace

std::string_view describe(Kind kind) {
    switch (kind) {
        case Kind::null: return "null";
        case Kind::boolean: return "a boolean";
        case Kind::integer: return "an integer";
        case Kind::real: return "a real number";
        case Kind::string: return "a string";
        case Kind::array: return "an array";
        case Kind::object: return "an object";
    }
    // Reached only by a Kind that is none of the enumerators.
    return "unknown";
}

Value::Value() noexcept = default;
Value::Value(std::nullptr_t) noexcept {}
Value::Value(bool b) noexcept : _data(b) {}
Value::Value(double d) noexcept : _data(d) {}
// Does not check the digits: Value::integer has tested them, and the constructor for integral
// types gets them from std::to_string.
Value::Value(IntegerDigits digits) noexcept : _data(Integer{std::move(digits.digits)}) {}
Value::Value(std::string s) noexcept : _data(std::move(s)) {}
Value::Value(std::string_view s) : _data(std::string(s)) {}
// The pointer must not be null and the text must end in a NUL, as std::string requires.
Value::Value(const char* s) : _data(std::string(s)) {}
Value::Value(Array a) noexcept : _data(std::move(a)) {}
Value::Value(Object o) noexcept : _data(std::move(o)) {}
Value::Value(const Value& other) = default;
Value::Value(Value&& other) noexcept = default;
Value& Value::operator=(const Value& other) = default;
Value& Value::operator=(Value&& other) noexcept = default;
Value::~Value() = default;

// The test comes before the move, so the message can still quote the digits.
Value Value::integer(std::string digits) {
    if (!is_integer_text(digits))
        throw std::invalid_argument("\"" + digits + "\" is not a JSON integer");
    return Value(IntegerDigits{std::move(digits)});
}

// Testing first gives a std::logic_error that names both kinds, where std::get alone would throw
// std::bad_variant_access. The accessors below work the same way.
bool Value::as_bool() const {
    if (!is_bool()) wrong_kind(Kind::boolean, kind());
    return std::get<bool>(_data);
}

double Value::as_real() const {
    if (!is_real()) wrong_kind(Kind::real, kind());
    return std::get<double>(_data);
}

const std::string& Value::integer_text() const {
    if (!is_integer()) wrong_kind(Kind::integer, kind());
    return std::get<Integer>(_data).digits;
}

const std::string& Value::as_string() const {
    if (!is_string()) wrong_kind(Kind::string, kind());
    return std::get<std::string>(_data);
}

// The reference allows edits in place and is lost once this value takes another kind.
std::string& Value::as_string() {
    if (!is_string()) wrong_kind(Kind::string, kind());
    return std::get<std::string>(_data);
}

const Array& Value::as_array() const {
    if (!is_array()) wrong_kind(Kind::array, kind());
    return std::get<Array>(_data);
}

Array& Value::as_array() {
    if (!is_array()) wrong_kind(Kind::array, kind());
    return std::get<Array>(_data);
}

const Object& Value::as_object() const {
    if (!is_object()) wrong_kind(Kind::object, kind());
    return std::get<Object>(_data);
}

Object& Value::as_object() {
    if (!is_object()) wrong_kind(Kind::object, kind());
    return std::get<Object>(_data);
}

std::optional<std::int64_t> Value::as_int64() const noexcept {
    const auto* integer = std::get_if<Integer>(&_data);
    if (integer == nullptr) return std::nullopt;
    const std::string& t = integer->digits;
    std::int64_t result = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), result);
    // Out of range leaves an error in ec: "9223372036854775807" fits, one more gives nothing. "-0"
    // gives 0, so the sign is lost here.
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return result;
}

double Value::number_as_double() const {
    if (is_real()) return std::get<double>(_data);
    // integer_text throws for the kinds that are not numbers, so they need no test here.
    const std::string& t = integer_text();
    double result = 0.0;
    const auto [end, ec] = core::real_from_chars(t.data(), t.data() + t.size(), result);
    if (ec == std::errc::result_out_of_range)  // an integer can only overflow, never underflow
        return t[0] == '-' ? -std::numeric_limits<double>::infinity()
                           : std::numeric_limits<double>::infinity();
    return result;
}

// Arrays and objects recurse through the == of their elements and members, so the depth of the
// data is the depth of the calls. The integer 1 and the real 1.0 differ by kind, "0" and "-0" by
// their digits.
bool operator==(const Value& a, const Value& b) noexcept {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case Kind::null: return true;
        case Kind::boolean: return std::get<bool>(a._data) == std::get<bool>(b._data);
        case Kind::integer:
            return std::get<Value::Integer>(a._data).digits == std::get<Value::Integer>(b._data).digits;
        case Kind::real: return same_real(std::get<double>(a._data), std::get<double>(b._data));
        case Kind::string: return std::get<std::string>(a._data) == std::get<std::string>(b._data);
        case Kind::array: return std::get<Array>(a._data) == std::get<Array>(b._data);
        case Kind::object: return std::get<Object>(a._data) == std::get<Object>(b._data);
    }
    return false;
}

namespace internal {

// ValueBuilder: containers are built on a stack and added to their parent when they close.

void ValueBuilder::_add(Value&& v) {
    // With no container open, the value is the root; a second root would replace the first.
    if (_open.empty()) {
        _done = std::move(v);
        return;
    }
    Value& parent = _open.back().container;
    if (parent.is_array())
        parent.as_array().push_back(std::move(v));
    else
        parent.as_object().push_back(Member{std::move(_key), std::move(v)});
}

void ValueBuilder::null() { _add(Value()); }
void ValueBuilder::boolean(bool b) { _add(Value(b)); }
void ValueBuilder::integer(std::string_view digits) { _add(Value::integer(std::string(digits))); }
void ValueBuilder::real(double d) { _add(Value(d)); }
void ValueBuilder::string(std::string_view text) { _add(Value(text)); }
// The container's own key is set aside with it, because keys inside it overwrite _key. In
// {"a":{"b":1}}, "a" waits on the stack while "b" is used.
void ValueBuilder::begin_array() { _open.push_back({Value(Array{}), std::move(_key)}); }
void ValueBuilder::begin_object() { _open.push_back({Value(Object{}), std::move(_key)}); }
void ValueBuilder::key(std::string_view name) { _key.assign(name); }

// Needs an open container. It is popped before _add so that the top of the stack is its parent,
// and its key is put back first for _add to use if that parent is an object.
void ValueBuilder::end_array() {
    Open open = std::move(_open.back());
    _open.pop_back();
    _key = std::move(open.key);
    _add(std::move(open.container));
}

// The container on the stack knows its own kind, so closing is the same for both.
void ValueBuilder::end_object() { end_array(); }

// Moves the root out, so call it once, after the last container has closed.
Value ValueBuilder::take() { return std::move(_done); }

}  // namespace internal
}  // namespace core::json
