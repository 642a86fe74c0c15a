/*
 * Paces a loop by one stored deadline, counted in the time source's ticks and moved on a period at
 * a time. The blocking path sleeps until that deadline and the polling path only tests it, but
 * both step the same one, so a frame handed out by either is not handed out again by the other.
 * Until a first frame or a grid restart sets the start flag, there is no deadline to measure
 * against.
 */
#include "tarvelune/graphics/frame_clock.hpp"

#include <algorithm>
#include <utility>

namespace gfx {

// A rate below 1 counts as 1, and the period is at least one tick. 1000 ticks a second at rate 60
// give 16.
FrameClock::FrameClock(int rate, TimeSource source)
    : _source(std::move(source)),
      _period(std::max<std::uint64_t>(_source.frequency / static_cast<std::uint64_t>(std::max(rate, 1)), 1)) {}

bool FrameClock::wait_for_frame() {
    std::uint64_t now = _source.now();
    if (!_started) {
        _started = true;
        _deadline = now + _period;
        return true;
    }
    const std::uint64_t frequency = _source.frequency;
    while (now < _deadline) {
        // Rounded up to whole milliseconds: waking a little late is absorbed by the grid,
        // waking early would mean waiting again.
        const std::uint64_t ms = ((_deadline - now) * 1000 + frequency - 1) / frequency;
        if (_source.wait(static_cast<std::uint32_t>(ms))) return false;
        now = _source.now();
    }
    _deadline += _period;
    // With a period of 16 and a deadline of 100, waking at 110 sets 116; waking at 120 finds 116
    // already past and sets 136.
    if (now >= _deadline) _deadline = now + _period;
    return true;
}

void FrameClock::rest(std::uint32_t max_ms) {
    _source.wait(max_ms);
    _started = true;
    _deadline = _source.now() + _period;
}

bool FrameClock::frame_due(std::uint32_t early_ms) {
    const std::uint64_t now = _source.now();
    if (!_started) {
        _started = true;
        _deadline = now + _period;
        return true;
    }
    const std::uint64_t early = static_cast<std::uint64_t>(early_ms) * _source.frequency / 1000;
    // The margin is added to now because taking it from the unsigned deadline could wrap.
    if (now + early < _deadline) return false;
    _deadline += _period;
    if (now >= _deadline) _deadline = now + _period;
    return true;
}

std::uint32_t FrameClock::ms_to_deadline() const {
    const std::uint64_t now = _source.now();
    if (!_started || now >= _deadline) return 0;
    const std::uint64_t frequency = std::max<std::uint64_t>(_source.frequency, 1);
    return static_cast<std::uint32_t>(((_deadline - now) * 1000 + frequency - 1) / frequency);
}

bool FrameClock::wait(std::uint32_t ms) const { return _source.wait(ms); }

void FrameClock::restart_grid() {
    _started = true;
    _deadline = _source.now() + _period;
}

double FrameClock::seconds() const {
    return static_cast<double>(_source.now()) / static_cast<double>(std::max<std::uint64_t>(_source.frequency, 1));
}

double FrameClock::period_seconds() const {
    return static_cast<double>(_period) / static_cast<double>(std::max<std::uint64_t>(_source.frequency, 1));
}

}  // namespace gfx
