/** @file Reading JSON text as a stream of events: exact numbers, NaN and the infinities, clear errors. */
#pragma once

#include <cstddef>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tarvelune/core/json_value.hpp"

namespace core::json {

/// Why a text is not acceptable JSON, and where: what() reads "line 3, column 14: expected ',' or '}'".
class ParseError : public std::runtime_error {
public:
    /// `cause` at `line` and `column`, both counted from 1.
    ParseError(std::size_t line, std::size_t column, const std::string& cause);

    std::size_t line;    ///< from 1
    std::size_t column;  ///< from 1, in characters
};

/// Takes a JSON value as it is read, event by event, in text order. Nesting, strings and
/// numbers have been checked already; a key comes before each member's value.
class Handler {
public:
    virtual ~Handler() = default;
    virtual void null() = 0;                ///< a null
    virtual void boolean(bool b) = 0;       ///< true or false
    /// An integer as its decimal text, every digit kept.
    virtual void integer(std::string_view digits) = 0;
    virtual void real(double d) = 0;        ///< a real, NaN and the infinities included
    virtual void string(std::string_view text) = 0;  ///< a string, as UTF-8
    virtual void begin_array() = 0;         ///< an array opens
    virtual void end_array() = 0;           ///< the innermost array closes
    virtual void begin_object() = 0;        ///< an object opens
    virtual void key(std::string_view name) = 0;  ///< the next member's key, in the open object
    virtual void end_object() = 0;          ///< the innermost object closes

    /// Asked after each key() this handler is given: the handler that takes every event of that
    /// member's value in its place, or nullptr (the default) to take them itself. That handler
    /// is not asked in turn. The events go straight to it, at the cost of one call each, and
    /// this handler hears of the value again at value_handled().
    virtual Handler* value_handler() { return nullptr; }
    /// After the last event of a value given to the handler value_handler() named: nullptr, or
    /// what the first of that handler's events threw, after which it was given no more of them.
    virtual void value_handled(std::exception_ptr refusal) { (void)refusal; }
};

/// A handler whose every event goes to default_event(), which does nothing unless overridden:
/// a handler derived from it writes only the events it wants. `Base` is Handler or a class
/// derived from it (a codec's ValueReader).
template <typename Base = Handler>
class BaseHandler : public Base {
public:
    void null() override { default_event(); }
    void boolean(bool) override { default_event(); }
    void integer(std::string_view) override { default_event(); }
    void real(double) override { default_event(); }
    void string(std::string_view) override { default_event(); }
    void begin_array() override { default_event(); }
    void end_array() override { default_event(); }
    void begin_object() override { default_event(); }
    void key(std::string_view) override { default_event(); }
    void end_object() override { default_event(); }

protected:
    /// Where the events not overridden go.
    virtual void default_event() {}
};

/// Hands `value` to `handler` as the events reading its text would give, members whose value
/// the handler hands on included. The one walk of a json::Value: a Writer given it writes it.
void replay(const Value& value, Handler& handler);

/// Reads one JSON value, the whole of `text` (a UTF-8 byte order mark at the start is skipped),
/// into `handler`, in one pass. Besides standard JSON it takes the words NaN, Infinity and
/// -Infinity as reals. Integers keep all their digits, however many; a real is rounded once,
/// exactly, and one beyond the doubles reads as ±Infinity, one below them as ±0.0. Throws
/// ParseError for anything else: bad syntax, invalid UTF-8, a NUL byte, a lone surrogate escape,
/// content after the value, or nesting deeper than MAX_NESTING. The handler may have had events
/// before the error.
void read(std::string_view text, Handler& handler);

/// read() into a json::Value.
Value parse(std::string_view text);

}  // namespace core::json
