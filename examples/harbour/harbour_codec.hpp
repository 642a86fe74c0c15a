/** @file How the harbour is kept in its save file: "harbour": {"keeper": [x, y], "crates": [[x, y], ...]}. */
#pragma once

#include <vector>

#include <tarvelune/core/json_value.hpp>
#include <tarvelune/core/persistence.hpp>
#include <tarvelune/engine/grid_pos.hpp>

#include "harbour_town.hpp"

namespace harbour {

/// The save file's key for the harbour.
inline constexpr const char* HARBOUR_KEY = "harbour";

/// What is kept of a game: where the keeper stands, and the crates put down, in that order.
struct Quay {
    engine::GridPos keeper = START;
    std::vector<engine::GridPos> crates;

    friend bool operator==(const Quay&, const Quay&) = default;
};

/// The value saved under HARBOUR_KEY. Throws std::invalid_argument for a value that is no Quay.
core::json::Value encode_quay(const std::any& quay);

/// The Quay of a saved value. Throws std::invalid_argument, saying what is wrong, for anything
/// but an object of "keeper" (one [x, y] pair of small integers) and "crates" (a list of them).
std::any decode_quay(const core::json::Value& value);

/// Registers the pair above for HARBOUR_KEY.
void register_quay_codec(core::SaveManager& save);

}  // namespace harbour
