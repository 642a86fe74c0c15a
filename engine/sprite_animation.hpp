/** @file A game's own animated sprite: pictures of an atlas shown in turn for given times, run by
 * the clock as a map's tile animations are. */
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tarvelune/graphics/image.hpp"

namespace engine {

/// One picture of an animation and how long it shows.
struct SpriteFrame {
    gfx::Sprite sprite;   ///< its rectangle in the atlas and its anchor
    int duration_ms = 0;  ///< for how long; a frame of 0 ms, once reached, stays

    /// Same sprite, same duration.
    friend constexpr bool operator==(const SpriteFrame&, const SpriteFrame&) = default;
};

/// Frames shown in turn, the last followed by the first again, by the rule of frame_at(): a
/// frame shows while the time since it began is at most its duration. A draw hook draws
/// `animation.at(ms)`, and a screen at rest asks to be woken (states::State::wake_at) at
/// `next_change(ms)`, so the sprite costs nothing between its frames.
struct SpriteAnimation {
    std::vector<SpriteFrame> frames;  ///< in the order shown

    /// The sprite shown `ms` milliseconds after the animation started on its first frame; a
    /// default sprite (an empty rectangle) when there are no frames.
    const gfx::Sprite& at(std::int64_t ms) const;

    /// The first time after `ms` at which another frame shows; none for fewer than two frames,
    /// and once a frame of no duration is reached.
    std::optional<std::int64_t> next_change(std::int64_t ms) const;

    /// Same frames.
    friend bool operator==(const SpriteAnimation&, const SpriteAnimation&) = default;
};

}  // namespace engine
