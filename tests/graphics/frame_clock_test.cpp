// The frame clock's deadline grid, on a clock the test moves by hand.
#include "tarvelune/graphics/frame_clock.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Micros = std::uint64_t;

// Time in microseconds. A wait moves it on by the milliseconds asked, plus any lateness the
// test scripts; it can be cut short at a set moment, as an input event would.
struct FakeTime {
    Micros now = 0;
    std::vector<std::uint32_t> waits;  // every wait asked for, in ms
    Micros late_by = 0;                // added to the next wait only
    std::optional<Micros> cut_at;      // the next wait that would pass it ends there

    gfx::TimeSource source() {
        return {[this] { return now; }, 1'000'000, [this](std::uint32_t ms) {
                    waits.push_back(ms);
                    const Micros until = now + Micros(ms) * 1000 + late_by;
                    late_by = 0;
                    if (cut_at && *cut_at <= until) {
                        now = *cut_at;
                        cut_at.reset();
                        return true;
                    }
                    now = until;
                    return false;
                }};
    }
};

// A loop at 100 frames a second (10 ms) whose frames take `work` each; `late` is how late the
// wait before frame i wakes. `starts` are the moments frames begin, from the first call on.
struct GridCase {
    std::string title;
    std::vector<Micros> work;
    std::vector<Micros> late;
    std::vector<Micros> starts;
};

std::ostream& operator<<(std::ostream& out, const GridCase& c) { return out << c.title; }

class Grid : public testing::TestWithParam<GridCase> {};

TEST_P(Grid, FramesStartOnTheirDeadlines) {
    const GridCase& c = GetParam();
    FakeTime time;
    time.now = 5'000'000;  // any moment: the grid starts where the first call is made
    const Micros origin = time.now;
    gfx::FrameClock clock(100, time.source());

    std::vector<Micros> starts;
    ASSERT_TRUE(clock.wait_for_frame());
    EXPECT_TRUE(time.waits.empty()) << "the first call waited";
    starts.push_back(time.now - origin);
    for (std::size_t i = 0; i < c.work.size(); ++i) {
        time.now += c.work[i];
        time.late_by = i < c.late.size() ? c.late[i] : 0;
        ASSERT_TRUE(clock.wait_for_frame());
        starts.push_back(time.now - origin);
    }
    EXPECT_THAT(starts, testing::ElementsAreArray(c.starts));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Grid,
    testing::Values(
        GridCase{"steady", {3000, 3000, 3000, 3000}, {}, {0, 10000, 20000, 30000, 40000}},
        // Woke 4 ms late: that frame is late, the next one is back on the grid.
        GridCase{"late_wake_up_absorbed", {3000, 3000, 3000, 3000}, {0, 4000}, {0, 10000, 24000, 30000, 40000}},
        // A frame of 12 ms ends past the deadline, yet less than a frame behind: no wait, and
        // the grid holds.
        GridCase{"slow_frame_absorbed", {3000, 12000, 3000, 3000}, {}, {0, 10000, 22000, 30000, 40000}},
        // 25 ms of work puts the loop a whole frame behind: it goes on at once, then a full
        // period at a time from there, without rushing through the frames it missed.
        GridCase{"whole_frame_behind_starts_a_new_grid", {3000, 25000, 3000, 3000}, {}, {0, 10000, 35000, 45000, 55000}}),
    [](const testing::TestParamInfo<GridCase>& info) { return info.param.title; });

// At 60 frames a second the period is no whole number of milliseconds: the waits are rounded
// up, yet the frames never drift from the grid, nor come before it.
TEST(FrameClock, StaysOnTheGridOverManyFramesWithMillisecondWaits) {
    FakeTime time;
    gfx::FrameClock clock(60, time.source());
    const Micros period = 1'000'000 / 60;
    ASSERT_TRUE(clock.wait_for_frame());
    for (Micros frame = 1; frame <= 600; ++frame) {
        time.now += (frame * 7919) % 14000;  // frames of varied work, all within the period
        ASSERT_TRUE(clock.wait_for_frame());
        ASSERT_GE(time.now, frame * period) << "frame " << frame << " came early";
        ASSERT_LT(time.now, frame * period + 1000) << "frame " << frame << " has drifted";
    }
}

// An input event cuts the wait short: the clock says so and the deadline stands, so the next
// call waits out the rest and the frame still starts on the grid.
TEST(FrameClock, AWaitCutShortLeavesTheDeadlineWhereItWas) {
    FakeTime time;
    gfx::FrameClock clock(100, time.source());
    ASSERT_TRUE(clock.wait_for_frame());
    time.now += 2000;
    time.cut_at = 4000;
    EXPECT_FALSE(clock.wait_for_frame());
    EXPECT_EQ(time.now, 4000u);
    EXPECT_TRUE(clock.wait_for_frame());
    EXPECT_EQ(time.now, 10000u);
    EXPECT_THAT(time.waits, testing::ElementsAre(8, 6));
    time.now += 3000;
    EXPECT_TRUE(clock.wait_for_frame());
    EXPECT_EQ(time.now, 20000u);
}

// A rest waits for input (or its limit) and starts a new grid there: the frame after it runs
// at once and the next one a whole period later, however long the rest was.
TEST(FrameClock, ARestStartsANewGridWhereItEnds) {
    FakeTime time;
    gfx::FrameClock clock(100, time.source());
    ASSERT_TRUE(clock.wait_for_frame());
    time.now += 1000;
    time.cut_at = 123'456;
    clock.rest(250);
    EXPECT_EQ(time.now, 123'456u) << "the input ends the rest";
    time.now += 2000;  // the frame after the rest
    EXPECT_TRUE(clock.wait_for_frame());
    EXPECT_EQ(time.now, 133'456u);

    clock.rest(250);  // nothing comes: the limit ends it
    EXPECT_EQ(time.now, 383'456u);
    EXPECT_TRUE(clock.wait_for_frame());
    EXPECT_EQ(time.now, 393'456u);
    EXPECT_THAT(time.waits, testing::ElementsAre(250, 8, 250, 10));
}

}  // namespace
