/** @file How the lit beacons are kept in the save file: "beacons": [[x, y], ...]. */
#pragma once

#include <any>
#include <memory>
#include <vector>

#include <tarvelune/core/json_writer.hpp>
#include <tarvelune/core/persistence.hpp>
#include <tarvelune/engine/grid_pos.hpp>

namespace beacons {

/// The save file's key for the lit cells.
inline constexpr const char* BEACONS_KEY = "beacons";

/// Writes a std::vector<engine::GridPos> as an array of [x, y] pairs. Throws
/// std::invalid_argument for a value that holds no cells.
void encode_beacons(const std::any& cells, core::json::Writer& out);

/// A reader of an array of [x, y] integer pairs, which gives a std::vector<engine::GridPos>.
/// It throws std::invalid_argument, naming the beacon, for anything else.
std::unique_ptr<core::ValueReader> decode_beacons();

/// Registers the pair above for BEACONS_KEY.
void register_beacon_codec(core::SaveManager& save);

}  // namespace beacons
