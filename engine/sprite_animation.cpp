/*
 * Picks the sprite an animation shows at a given time, and the time of the next change, by handing
 * the frames and their durations to the internal timing functions.
 */
#include "tarvelune/engine/sprite_animation.hpp"

#include <span>

#include "internal/frame_timing.hpp"

namespace engine {
namespace {

int duration_of(const SpriteFrame& frame) { return frame.duration_ms; }

}  // namespace

const gfx::Sprite& SpriteAnimation::at(std::int64_t ms) const {
    // Static, since the reference returned must outlive the call.
    static const gfx::Sprite none{};
    if (frames.empty()) return none;
    return frames[internal::frame_index(std::span<const SpriteFrame>(frames), ms, duration_of)].sprite;
}

std::optional<std::int64_t> SpriteAnimation::next_change(std::int64_t ms) const {
    return internal::next_change(std::span<const SpriteFrame>(frames), ms, duration_of);
}

}  // namespace engine
