/** @file The frame clock: a fixed grid of frame deadlines, on whatever clock it is given. */
#pragma once

#include <cstdint>
#include <functional>

namespace gfx {

/// Where a FrameClock reads the time and how it waits. The graphics layer gives the real one
/// (clock_woken_by_input()); a test gives a clock of its own making.
struct TimeSource {
    std::function<std::uint64_t()> now;  ///< ticks since some fixed moment
    std::uint64_t frequency = 1000;      ///< ticks a second
    /// Waits about `ms` milliseconds, a little more if the system is slow. It may end sooner,
    /// when something the caller must see comes (an input event): it says so by returning true.
    std::function<bool(std::uint32_t ms)> wait;
};

/// Paces a loop to at most `rate` frames a second.
class FrameClock {
public:
    /// At most `rate` frames a second, timed by `source`.
    FrameClock(int rate, TimeSource source);

    /// Waits until the current frame's deadline, starts the next frame and returns true.
    /// Deadlines stay on a fixed grid, so a late wake-up does not slow the following frames; a
    /// loop that falls a whole frame behind starts a new grid rather than rushing to catch up.
    /// The first call starts the grid and returns at once.
    ///
    /// When the source's wait is cut short, returns false before the deadline, which stands:
    /// the caller sees to what came, then calls again to wait out the rest.
    bool wait_for_frame();

    /// For a loop with nothing to do until input comes: waits for input, for at most `max_ms`,
    /// then starts a new grid whose first frame is the one that follows at once.
    void rest(std::uint32_t max_ms);

    /// The same as wait_for_frame() without waiting, for a loop that is woken from outside (a
    /// web page's): true when the current frame's deadline has passed, or lies less than
    /// `early_ms` ahead, and then starts the next frame on the same grid; false before that.
    /// The first call starts the grid and returns true.
    bool frame_due(std::uint32_t early_ms = 0);

    /// How long until the current frame's deadline, in whole milliseconds rounded up: 0 when it
    /// has passed.
    std::uint32_t ms_to_deadline() const;

    /// Waits as the source does, at most `ms` milliseconds; true when something came that the
    /// caller must see (an input event).
    bool wait(std::uint32_t ms) const;

    /// Starts a new grid whose first frame is the one that follows at once, as after rest().
    void restart_grid();

    /// The source's time, in seconds since its fixed moment.
    double seconds() const;

    /// The length of one frame, 1 / rate, in seconds (as the source's ticks round it).
    double period_seconds() const;

private:
    TimeSource _source;
    std::uint64_t _period = 0;    ///< in ticks
    std::uint64_t _deadline = 0;  ///< the tick the current frame ends at
    bool _started = false;        ///< whether the first call has started the grid
};

}  // namespace gfx
