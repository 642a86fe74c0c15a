/*
 * Turns a Quay into JSON and back for the save manager, which is handed both directions at
 * registration. They share one cell form, written by pair and checked by cell_of. Decoding judges
 * only shape and size; whether a cell can be stood on is checked by the harbour screen, which has
 * the town.
 */
#include "harbour_codec.hpp"

#include <stdexcept>
#include <string>

namespace harbour {
namespace {

namespace json = core::json;

json::Value pair(engine::GridPos cell) { return json::Array{json::Value(cell.x), json::Value(cell.y)}; }

engine::GridPos cell_of(const json::Value& value, const std::string& what) {
    // The town is small; anything far off it is no cell of ours.
    constexpr std::int64_t LIMIT = 1 << 20;
    // Both limits are allowed, 1048576 either way, so the casts to int below lose nothing.
    const auto small = [&](const json::Value& v) {
        const auto n = v.as_int64();
        return n && *n >= -LIMIT && *n <= LIMIT;
    };
    if (!value.is_array() || value.as_array().size() != 2 || !small(value.as_array()[0]) ||
        !small(value.as_array()[1]))
        throw std::invalid_argument(what + " is not an [x, y] pair of small integers");
    return {int(*value.as_array()[0].as_int64()), int(*value.as_array()[1].as_int64())};
}

}  // namespace

json::Value encode_quay(const std::any& value) {
    // The pointer form gives null for another type, where the reference form would throw
    // std::bad_any_cast.
    const auto* quay = std::any_cast<Quay>(&value);
    if (quay == nullptr) throw std::invalid_argument("\"harbour\" does not hold a quay");
    json::Array crates;
    for (const engine::GridPos crate : quay->crates) crates.push_back(pair(crate));
    return json::Object{{"keeper", pair(quay->keeper)}, {"crates", std::move(crates)}};
}

std::any decode_quay(const json::Value& value) {
    if (!value.is_object()) throw std::invalid_argument("\"harbour\" is not an object");
    Quay quay;
    // A Quay starts with a usable keeper and no crates, so only these flags reveal a missing key.
    // An empty list is accepted; unknown keys are skipped.
    bool keeper = false;
    bool crates = false;
    for (const json::Member& member : value.as_object()) {
        if (member.key == "keeper") {
            quay.keeper = cell_of(member.value, "the keeper");
            keeper = true;
        } else if (member.key == "crates") {
            if (!member.value.is_array()) throw std::invalid_argument("\"crates\" is not a list");
            // The size before the push is the crate's index, so a bad first entry is reported as
            // "crate 0".
            for (const json::Value& crate : member.value.as_array())
                quay.crates.push_back(cell_of(crate, "crate " + std::to_string(quay.crates.size())));
            crates = true;
        }
    }
    if (!keeper) throw std::invalid_argument("\"harbour\" has no \"keeper\"");
    if (!crates) throw std::invalid_argument("\"harbour\" has no \"crates\"");
    return quay;
}

void register_quay_codec(core::SaveManager& save) { save.register_codec(HARBOUR_KEY, encode_quay, decode_quay); }

}  // namespace harbour
