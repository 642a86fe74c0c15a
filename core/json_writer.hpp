/** @file The save file's exact text layout, written as a stream of values: 4-space indentation, pure ASCII, shortest round-trip reals. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tarvelune/core/json_reader.hpp"
#include "tarvelune/core/json_value.hpp"

namespace core::json {

/// A value the save file cannot hold, so nothing is written: a string that is not UTF-8, or
/// nesting deeper than MAX_NESTING.
class UnwritableValue : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

/// Writes one JSON value, call by call, in the save file's layout: every member and element on
/// its own line, 4 spaces per level, "[]" and "{}" for empty containers, ", " never, ": " between
/// a key and its value, no line end after the last bracket. The caller keeps the calls well
/// formed (a key before each member's value, containers closed); the writer puts the commas,
/// line breaks and indentation. It takes the reader's events, so a json::Value is written by
/// replaying it into a writer (json::replay). Text may be kept by the caller and handed back
/// later in place of the calls that made it (see continue_array and splice_elements), which is
/// how a list that only grows is saved without formatting its old elements again.
class Writer final : public Handler {
public:
    /// `level` is the nesting level the value stands at, for a value inside an enclosing one.
    explicit Writer(int level = 0);

    void null() override;            ///< null
    void boolean(bool b) override;   ///< true or false
    void integer(std::int64_t i);    ///< an integer, in plain decimal
    /// An integer from its decimal text (json::Value keeps every digit); written as it is.
    void integer(std::string_view digits) override;
    /// The shortest form that reads back to the same double, always with a decimal point or an
    /// exponent: 100.0, 0.1, 1e+16, 1e-05, NaN, -Infinity.
    void real(double d) override;
    /// Quoted, every character outside printable ASCII escaped. Throws UnwritableValue when
    /// `text` is not UTF-8.
    void string(std::string_view text) override;
    /// Opens an array: the values that follow are its elements. Throws UnwritableValue past
    /// MAX_NESTING levels.
    void begin_array() override;
    void end_array() override;     ///< closes the innermost array ("[]" when it has no element)
    /// Opens an object: key() and a value, for each member. Throws UnwritableValue past
    /// MAX_NESTING levels.
    void begin_object() override;
    /// The next member's key, in the open object; the next value is its value. Throws
    /// UnwritableValue when `name` is not UTF-8.
    void key(std::string_view name) override;
    void end_object() override;    ///< closes the innermost object ("{}" when it has no member)

    /// A writer whose text continues this one's open array after `written` elements: what it
    /// writes is the text of the next elements, commas and indentation included, as this writer
    /// would write them. Only inside an array.
    Writer continue_array(std::size_t written) const;

    /// Stands for `count` whole elements of the open array, given as text a continuation
    /// (continue_array) wrote at this very place, after the elements already written here. The
    /// text is not copied: it must outlive take().
    void splice_elements(std::span<const std::string_view> text, std::size_t count);

    /// The nesting level of the values of the open container (of the value, when none is open).
    int level() const { return _base_level + static_cast<int>(_frames.size()); }

    /// The text written, in pieces to be written one after the other; the writer is spent.
    std::vector<std::string_view> take();

    /// The text written as one string, for text that holds no spliced pieces.
    std::string take_text();

private:
    struct Frame {
        std::size_t count;  ///< members or elements written
    };
    void _before_value();
    void _open(char bracket);
    void _close(char bracket);
    void _separator(bool comma, std::size_t level);
    void _put_string(std::string_view text);
    void _put_real(double d);

    // The text goes into _out's first _used bytes; _out is grown ahead, so a write is a
    // compare and a copy.
    char* _room(std::size_t n) {
        if (_out.size() - _used < n) _grow(n);
        return _out.data() + _used;
    }
    void _grow(std::size_t n);
    void _put(const char* text, std::size_t n);
    void _put(std::string_view text) { _put(text.data(), text.size()); }
    void _put(char c) {
        *_room(1) = c;
        ++_used;
    }

    std::string _out;
    std::size_t _used = 0;
    std::vector<Frame> _frames;
    int _base_level;
    bool _after_key = false;
    struct Splice {
        std::size_t at;  ///< offset in _out where the outside text goes
        std::string_view text;
    };
    std::vector<Splice> _splices;
};

}  // namespace core::json
