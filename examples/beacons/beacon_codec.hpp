/** @file How the lit beacons are kept in the save file: "beacons": [[x, y], ...]. */
#pragma once

#include <any>
#include <vector>

#include <tarvelune/core/json_value.hpp>
#include <tarvelune/core/persistence.hpp>
#include <tarvelune/engine/grid_pos.hpp>

namespace beacons {

/// The save file's key for the lit cells.
inline constexpr const char* BEACONS_KEY = "beacons";

/// A std::vector<engine::GridPos> as an array of [x, y] pairs.
core::json::Value encode_beacons(const std::any& cells);

/// The std::vector<engine::GridPos> of an array of [x, y] integer pairs. Throws
/// std::invalid_argument for anything else.
std::any decode_beacons(const core::json::Value& value);

/// Registers the pair above for BEACONS_KEY.
void register_beacon_codec(core::SaveManager& save);

}  // namespace beacons
