/*
 * Turns the events of the core's JSON reader into a tree of JsonNode. Builder keeps a stack of the
 * arrays and objects still open. A finished value goes into the innermost of them, or becomes the
 * root when none is open; closing a container pops it and hands it to its parent in the same way.
 */
#include "internal/json_tree.hpp"

#include <charconv>
#include <limits>

#include "tarvelune/core/json_reader.hpp"

namespace maps::internal {
namespace {

// Builds the tree from the reader's events. An array starts as words and becomes an array of
// nodes at its first element that is not a word.
class Builder final : public core::json::Handler {
public:
    // Moves the root out, so it is called once, after the reader is done.
    JsonNode take() { return std::move(_root); }

    void null() override { _add(JsonNode()); }
    void boolean(bool b) override { _add(JsonNode(b)); }
    void real(double d) override { _add(JsonNode(d)); }
    void string(std::string_view text) override { _add(JsonNode(std::string(text))); }

    // In [1, 2, -3, 4] the numbers 1 and 2 are stored as words, -3 goes through _add() and turns
    // the array into nodes, and 4 then becomes a node too.
    void integer(std::string_view digits) override {
        JsonNode::Integer value;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value.value);
        // The number does not fit 64 bits. Digits that are not empty mark it as such for
        // number_as_double().
        if (error != std::errc() || end != digits.data() + digits.size()) {
            value.value = 0;
            value.digits = std::string(digits);
        } else if (!_open.empty() && _open.back().node.is_words() && value.value >= 0 &&
                   value.value <= std::int64_t{std::numeric_limits<std::uint32_t>::max()}) {
            _open.back().node.words().push_back(std::uint32_t(value.value));
            return;
        }
        _add(JsonNode(std::move(value)));
    }

    void begin_array() override { _open.push_back({JsonNode(std::vector<std::uint32_t>()), {}}); }
    void begin_object() override { _open.push_back({JsonNode(JsonMembers()), {}}); }
    void key(std::string_view name) override { _open.back().key = std::string(name); }

    void end_array() override {
        // The node leaves the stack before _add() runs, which must find the parent on top.
        JsonNode done = std::move(_open.back().node);
        _open.pop_back();
        // An empty array is an empty array, whatever it would have held.
        if (done.is_words() && done.as_words().empty()) done = JsonNode(std::vector<JsonNode>());
        _add(std::move(done));
    }
    void end_object() override {
        JsonNode done = std::move(_open.back().node);
        _open.pop_back();
        _add(std::move(done));
    }

private:
    struct Open {
        JsonNode node;
        std::string key;  // an object's member to come
    };

    void _add(JsonNode value) {
        if (_open.empty()) {
            _root = std::move(value);
            return;
        }
        Open& top = _open.back();
        if (top.node.is_object()) {
            // A name that comes twice gives two members; neither replaces the other.
            top.node.object().emplace_back(std::move(top.key), std::move(value));
            return;
        }
        // The value is not a word, as integer() stores those itself, so the words so far are
        // rewritten as Integer nodes in the same order.
        if (top.node.is_words()) {
            std::vector<JsonNode> nodes;
            nodes.reserve(top.node.as_words().size() + 1);
            for (const std::uint32_t w : top.node.as_words()) nodes.emplace_back(JsonNode::Integer{w, {}});
            top.node = JsonNode(std::move(nodes));
        }
        top.node.array().push_back(std::move(value));
    }

    std::vector<Open> _open;
    JsonNode _root;
};

}  // namespace

double JsonNode::number_as_double() const {
    if (is_real()) return as_real();
    const Integer& i = as_integer();
    if (i.digits.empty()) return double(i.value);
    return i.digits.front() == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
}

JsonNode parse_json(std::string_view text) {
    Builder builder;
    core::json::read(text, builder);
    return builder.take();
}

}  // namespace maps::internal
