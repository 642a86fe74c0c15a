/** @file What one E press cost, worked out from the key's sending stamp and the game's log. */
#pragma once

#include <optional>
#include <vector>

#include "bench/timing/timing_log.hpp"

namespace timing {

struct PressFigures {
    double longest_frame_ms = 0;  ///< longest interval between frames shown, around the press
    double to_rename_ms = 0;      ///< key sent → the save renamed into place
    double waiting_ms = 0;        ///< key sent → the game took it from its event queue
    double fsync_ms = 0;          ///< time inside fsync between the two (the new file's; the directory's comes after the rename)
};

/// The figures of the press sent at `sent` (the stamp just before the request left): the first
/// key-down `sym` the game took after it, the first rename onto `save_name` that ended after it,
/// and the frames shown from the last one before the press to the second one after the rename.
/// std::nullopt when the log lacks the key, the rename or the frames.
std::optional<PressFigures> press_figures(const TimingLog& log, Nanos sent, int sym, const char* save_name);

/// Intervals between consecutive frames shown (ends of present calls) within [from, to], in ms.
std::vector<double> frame_intervals_ms(const TimingLog& log, Nanos from, Nanos to);

}  // namespace timing
