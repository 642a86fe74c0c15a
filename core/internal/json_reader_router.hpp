/** @file Where each event of a read or a replay goes: the root handler, or the handler it names
 * for a member's value. */
#pragma once

#include <exception>
#include <string_view>
#include <utility>

#include "tarvelune/core/json_reader.hpp"

namespace core::json::internal {

/// Gives each event to the root handler, or, inside a member's value that the root hands on
/// (Handler::value_handler), to the handler it named, keeping what that one throws.
class Router {
public:
    explicit Router(Handler& root) : _root(root) {}

    void null() { _give(0, [](Handler& h) { h.null(); }); }
    void boolean(bool b) { _give(0, [b](Handler& h) { h.boolean(b); }); }
    void integer(std::string_view digits) { _give(0, [digits](Handler& h) { h.integer(digits); }); }
    void real(double d) { _give(0, [d](Handler& h) { h.real(d); }); }
    void string(std::string_view text) { _give(0, [text](Handler& h) { h.string(text); }); }
    void begin_array() { _give(1, [](Handler& h) { h.begin_array(); }); }
    void end_array() { _give(-1, [](Handler& h) { h.end_array(); }); }
    void begin_object() { _give(1, [](Handler& h) { h.begin_object(); }); }
    void end_object() { _give(-1, [](Handler& h) { h.end_object(); }); }
    void key(std::string_view name) {
        if (_value != nullptr) return _give(0, [name](Handler& h) { h.key(name); });
        _root.key(name);
        _value = _root.value_handler();
    }

private:
    // `nesting`: +1 for an opening bracket, -1 for a closing one, 0 for anything else.
    template <typename Event>
    void _give(int nesting, Event&& event) {
        if (_value == nullptr) return event(_root);
        if (!_refusal) {
            try {
                event(*_value);
            } catch (...) {
                _refusal = std::current_exception();
            }
        }
        _nesting += nesting;
        if (_nesting == 0) {  // that was the value's last event
            _value = nullptr;
            _root.value_handled(std::exchange(_refusal, nullptr));
        }
    }

    Handler& _root;
    Handler* _value = nullptr;  ///< where the events of the value being handed on go
    int _nesting = 0;           ///< open brackets in that value
    std::exception_ptr _refusal;
};

}  // namespace core::json::internal
