/** @file A json::Value built from the events of a read. */
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tarvelune/core/json_reader.hpp"
#include "tarvelune/core/json_value.hpp"

namespace core::json::internal {

/// Builds the json::Value the events describe.
class ValueBuilder final : public Handler {
public:
    void null() override;
    void boolean(bool b) override;
    void integer(std::string_view digits) override;
    void real(double d) override;
    void string(std::string_view text) override;
    void begin_array() override;
    void end_array() override;
    void begin_object() override;
    void key(std::string_view name) override;
    void end_object() override;

    /// The value read; null before any event.
    Value take();

private:
    void _add(Value&& v);

    struct Open {
        Value container;
        std::string key;  ///< the key of the member this container is the value of
    };
    std::vector<Open> _open;
    std::string _key;
    Value _done;
};

}  // namespace core::json::internal
