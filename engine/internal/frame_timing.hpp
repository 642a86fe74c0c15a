/** @file When an animation's frames are shown, for any list of frames with durations: a map's
 * tile animations and a game's sprite animations run by the same rule. */
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace engine::internal {

/// See engine::frame_at(): the frame of `frames` shown `ms` in, `duration(frame)` its length.
template <typename Frame, typename Duration>
std::size_t frame_index(std::span<const Frame> frames, std::int64_t ms, Duration duration) {
    if (frames.empty() || ms <= 0) return 0;
    const bool stops = std::any_of(frames.begin(), frames.end(), [&](const Frame& f) { return duration(f) <= 0; });
    if (!stops) {
        // Whole rounds of the animation change nothing: keep the time within one, in (0, round].
        std::int64_t round = 0;
        for (const Frame& f : frames) round += duration(f);
        ms = (ms - 1) % round + 1;
    }
    // Without a frame of no duration, the time left runs out within one round; with one, the
    // walk stops there, within one round too.
    std::size_t index = 0;
    std::int64_t left = ms;
    while (duration(frames[index]) > 0 && left > duration(frames[index])) {
        left -= duration(frames[index]);
        index = (index + 1) % frames.size();
    }
    return index;
}

/// See engine::next_frame_change().
template <typename Frame, typename Duration>
std::optional<std::int64_t> next_change(std::span<const Frame> frames, std::int64_t ms, Duration duration) {
    if (frames.size() < 2) return std::nullopt;
    const bool stops = std::any_of(frames.begin(), frames.end(), [&](const Frame& f) { return duration(f) <= 0; });
    // As frame_index(): whole rounds change nothing, so the walk is within one.
    std::int64_t base = 0;
    std::int64_t t = std::max<std::int64_t>(ms, 0);
    if (!stops && t > 0) {
        std::int64_t round = 0;
        for (const Frame& f : frames) round += duration(f);
        const std::int64_t within = (t - 1) % round + 1;
        base = t - within;
        t = within;
    }
    // Frame `index` is shown from just after `begun` to `begun` + its duration, both in ms.
    std::size_t index = 0;
    std::int64_t begun = 0;
    while (duration(frames[index]) > 0 && t > begun + duration(frames[index])) {
        begun += duration(frames[index]);
        index = (index + 1) % frames.size();
    }
    if (duration(frames[index]) <= 0) return std::nullopt;
    return base + begun + duration(frames[index]) + 1;
}

}  // namespace engine::internal
