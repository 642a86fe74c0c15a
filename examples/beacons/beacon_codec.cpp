#include "beacon_codec.hpp"

#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace beacons {
namespace {

// Reads [[x, y], ...] as the parser goes: depth 1 is the list, depth 2 a pair. Any event but
// those below is a value out of place (an object's key and end never come: its start refuses).
class BeaconReader final : public core::json::BaseHandler<core::ValueReader> {
public:
    void begin_object() override { _not_a_pair(); }

    void integer(std::string_view digits) override {
        if (_depth != 2) _not_a_pair();
        // The board is small; anything beyond a few cells off it is not a cell of ours.
        constexpr std::int64_t limit = 1 << 20;
        std::int64_t n = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        if (ec != std::errc() || end != digits.data() + digits.size() || n < -limit || n > limit) _not_small();
        if (_count < 2) _xy[_count] = static_cast<int>(n);
        ++_count;
    }

    void begin_array() override {
        if (_depth == 2) _not_small();
        ++_depth;
        _count = 0;
    }

    void end_array() override {
        if (_depth-- == 2) {
            if (_count != 2) _not_a_pair();
            _cells.push_back({_xy[0], _xy[1]});
        }
    }

    std::any finish() override { return std::move(_cells); }

private:
    void default_event() override { _not_an_integer(); }
    [[noreturn]] void _not_a_pair() const { _refuse(" is not an [x, y] pair"); }
    void _not_an_integer() const {
        if (_depth == 2) _not_small();
        _not_a_pair();
    }
    [[noreturn]] void _not_small() const { _refuse(" is not a pair of small integers"); }
    [[noreturn]] void _refuse(const char* what) const {
        if (_depth == 0) throw std::invalid_argument("\"beacons\" is not a list");
        throw std::invalid_argument("beacon " + std::to_string(_cells.size()) + what);
    }

    int _depth = 0;
    int _count = 0;
    int _xy[2] = {};
    std::vector<engine::GridPos> _cells;
};

}  // namespace

void encode_beacons(const std::any& cells, core::json::Writer& out) {
    const auto* list = std::any_cast<std::vector<engine::GridPos>>(&cells);
    if (list == nullptr) throw std::invalid_argument("\"beacons\" does not hold cells");
    out.begin_array();
    for (const engine::GridPos cell : *list) {
        out.begin_array();
        out.integer(cell.x);
        out.integer(cell.y);
        out.end_array();
    }
    out.end_array();
}

std::unique_ptr<core::ValueReader> decode_beacons() { return std::make_unique<BeaconReader>(); }

void register_beacon_codec(core::SaveManager& save) {
    save.register_codec(BEACONS_KEY, encode_beacons, decode_beacons);
}

}  // namespace beacons
