#include "beacon_codec.hpp"

#include <stdexcept>
#include <string>

namespace beacons {

using core::json::Array;
using core::json::Value;

Value encode_beacons(const std::any& cells) {
    const auto* list = std::any_cast<std::vector<engine::GridPos>>(&cells);
    if (list == nullptr) throw std::invalid_argument("\"beacons\" does not hold cells");
    Array out;
    out.reserve(list->size());
    for (const engine::GridPos cell : *list) out.push_back(Array{Value(cell.x), Value(cell.y)});
    return out;
}

std::any decode_beacons(const Value& value) {
    if (!value.is_array()) throw std::invalid_argument("\"beacons\" is not a list");
    std::vector<engine::GridPos> cells;
    for (const Value& pair : value.as_array()) {
        const std::string where = "beacon " + std::to_string(cells.size());
        if (!pair.is_array() || pair.as_array().size() != 2)
            throw std::invalid_argument(where + " is not an [x, y] pair");
        const auto x = pair.as_array()[0].as_int64();
        const auto y = pair.as_array()[1].as_int64();
        // The board is small; anything beyond a few cells off it is not a cell of ours.
        constexpr std::int64_t limit = 1 << 20;
        if (!x || !y || *x < -limit || *x > limit || *y < -limit || *y > limit)
            throw std::invalid_argument(where + " is not a pair of small integers");
        cells.push_back({static_cast<int>(*x), static_cast<int>(*y)});
    }
    return cells;
}

void register_beacon_codec(core::SaveManager& save) {
    save.register_codec(BEACONS_KEY, encode_beacons, decode_beacons);
}

}  // namespace beacons
