// The frame loop on a make-believe window and clock: when events, updates, drawing and presents
// happen, and how a quit ends it.
#include "tarvelune/states/frame_loop.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "tarvelune/graphics/keys.hpp"
#include "tarvelune/states/state.hpp"

namespace {

using Log = std::vector<std::string>;
using Micros = std::uint64_t;

// Something the outside world does at a moment: an event comes, or the display asks for the
// picture again (which, as on the real display, also comes as an event).
struct Arrival {
    Micros at = 0;
    gfx::Event event;
    bool display_asks = false;
};

gfx::Event key(gfx::Key k) { return {gfx::EventType::key_press, k}; }
const gfx::Event CLOSE{gfx::EventType::close_request, 0};

std::string name_of(const gfx::Event& event) {
    if (event.type == gfx::EventType::close_request) return "close";
    if (event.type == gfx::EventType::other) return "other";
    return std::string(1, static_cast<char>(event.key));
}

// The window and the clock in one: time in microseconds that moves only when the loop waits or
// a screen works, events queued as their moment passes.
class World final : public states::FramePlatform {
public:
    explicit World(Log& log) : log(log) {}

    std::string at() const {
        std::string text(1, '@');
        return text.append(std::to_string(now));
    }

    gfx::TimeSource time() {
        return {[this] { return now; }, 1'000'000, [this](std::uint32_t ms) {
                    const Micros until = now + Micros(ms) * 1000;
                    if (!arrivals.empty() && arrivals.front().at <= until) {
                        now = std::max(now, arrivals.front().at);
                        return true;
                    }
                    now = until;
                    return false;
                }};
    }

    void take_events(std::vector<gfx::Event>& out) override {
        out.clear();
        while (!arrivals.empty() && arrivals.front().at <= now) {
            out.push_back(arrivals.front().event);
            if (arrivals.front().display_asks) display_asks = true;
            arrivals.pop_front();
        }
    }
    gfx::Surface& surface() override { return _surface; }
    bool display_wants_present() override { return display_asks; }
    bool ending_asked() override { return ending; }
    void present() override {
        log.push_back("present" + at());
        display_asks = false;
    }
    void present_areas(std::span<const gfx::Rect> areas) override {
        std::ostringstream text;
        text << "present";
        for (const gfx::Rect a : areas) text << ' ' << a.x << ',' << a.y << ',' << a.w << ',' << a.h;
        log.push_back(text.str() + at());
        display_asks = false;
    }

    Micros now = 0;
    std::deque<Arrival> arrivals;  // in time order
    bool display_asks = false;
    bool ending = false;  ///< an ending signal came
    Log& log;

private:
    gfx::Surface _surface = gfx::Surface::create(4, 4);
};

// Logs what it is given, with the time; draws only when a key has changed something since its
// last drawing, as the farm does; quits with 7 on the close request, unless deaf to it.
class Screen final : public states::State {
public:
    Screen(states::StateManager& manager, World& world) : State(manager), world(world) {}

    void handle_event(const gfx::Event& event) override {
        world.log.push_back(name_of(event) + world.at());
        if (event.type == gfx::EventType::key_press) changed = true;
        if (event.type == gfx::EventType::close_request && !deaf) manager.quit(7);
        if (on_event) on_event(event);
    }
    void update() override {
        world.log.push_back("update" + world.at());
        if (on_update) on_update();
    }
    void draw(gfx::Surface& surface) override {
        world.log.push_back("draw" + world.at());
        if (changed || !drawn) surface.mark_drawn();
        changed = false;
        drawn = true;
        if (on_draw) on_draw();
    }
    void on_enter() override {}
    void on_exit() override {}
    bool idle() const override { return resting; }
    std::optional<double> wake_at() const override { return wakes ? wakes() : std::nullopt; }

    World& world;
    bool resting = false;
    std::function<std::optional<double>()> wakes;  ///< when it asks to be woken
    bool deaf = false;
    bool changed = false;
    bool drawn = false;
    std::function<void(const gfx::Event&)> on_event;
    std::function<void()> on_update;
    std::function<void()> on_draw;
};

class FrameLoop : public testing::Test {
protected:
    Screen& start() {
        stack.push(std::make_unique<Screen>(stack, world));
        return static_cast<Screen&>(*stack.current());
    }
    // At 100 frames a second: a frame every 10 ms.
    int run() {
        gfx::FrameClock clock(100, world.time());
        return states::run_frame_loop(stack, clock, world);
    }

    gfx::Surface& platform_surface() { return world.surface(); }

    Log log;
    World world{log};
    states::StateManager stack;
};

// Each event is handled the moment it comes, in order; update, drawing and presenting keep to
// the 10 ms grid; a frame whose picture did not change is not presented.
TEST_F(FrameLoop, HandlesEventsAsTheyComeAndFramesOnTheGrid) {
    start();
    world.arrivals = {{2000, key(gfx::keys::z)}, {2000, key(gfx::keys::q)}, {7000, key(gfx::keys::d)},
                      {13000, key(gfx::keys::e)}, {45000, CLOSE}};
    EXPECT_EQ(run(), 7);
    EXPECT_THAT(log, testing::ElementsAre(                                             //
                         "update@0", "draw@0", "present@0",                            //
                         "z@2000", "q@2000", "d@7000",                                 //
                         "update@10000", "draw@10000", "present@10000",                //
                         "e@13000",                                                    //
                         "update@20000", "draw@20000", "present@20000",                //
                         "update@30000", "draw@30000", "update@40000", "draw@40000",  // still
                         "close@45000"));
}

// When the display asks (the window was uncovered, say), an unchanged picture is presented
// once more, at the next frame.
TEST_F(FrameLoop, PresentsAnUnchangedPictureWhenTheDisplayAsks) {
    start();
    world.arrivals = {{15000, {}, true}, {35000, CLOSE}};
    EXPECT_EQ(run(), 7);
    EXPECT_THAT(log, testing::ElementsAre("update@0", "draw@0", "present@0",  //
                                          "update@10000", "draw@10000",       //
                                          "other@15000",                      //
                                          "update@20000", "draw@20000", "present@20000",
                                          "update@30000", "draw@30000",  //
                                          "close@35000"));
}

// An idle screen whose frame presented nothing lets the loop sleep until the next event (or a
// quarter of a second), after which a frame runs at once and the grid starts again from there.
// A frame that presents never leads to a rest, so a change is never followed by a missed one.
// Once drawn after the last event, an idle screen is not drawn again.
TEST_F(FrameLoop, AnIdleScreenSleepsUntilTheNextEvent) {
    Screen& screen = start();
    screen.resting = true;
    world.arrivals = {{100000, key(gfx::keys::z)}, {700000, CLOSE}};
    EXPECT_EQ(run(), 7);
    EXPECT_THAT(log, testing::ElementsAre("update@0", "draw@0", "present@0",           //
                                          "update@10000",                              //
                                          "z@100000",                                  //
                                          "update@100000", "draw@100000", "present@100000",
                                          "update@110000",                             //
                                          "update@360000",                             // woken by the limit
                                          "update@610000",                             //
                                          "close@700000"));
}

// Screens stacked over one another rest too, with no picture cache of their own: a title that
// draws over the board at every drawing changes the surface the board drew on, yet once both
// were drawn after the last event, neither is drawn again and the loop sleeps.
TEST_F(FrameLoop, StackedIdleScreensRestThoughEachDrawingChangesTheSurface) {
    Screen& board = start();
    board.resting = true;
    stack.push(std::make_unique<Screen>(stack, world));
    Screen& title = static_cast<Screen&>(*stack.current());
    title.resting = true;
    title.on_draw = [&] { platform_surface().mark_drawn(); };  // draws over the board every time
    world.arrivals = {{100000, key(gfx::keys::z)}, {400000, CLOSE}};
    EXPECT_EQ(run(), 7);
    EXPECT_THAT(log, testing::ElementsAre("update@0", "draw@0", "draw@0", "present@0",  //
                                          "update@10000",                               //
                                          "z@100000",                                   //
                                          "update@100000", "draw@100000", "draw@100000", "present@100000",
                                          "update@110000",                              //
                                          "update@360000",                              // woken by the limit
                                          "close@400000"));
}

// A frame that overruns its deadline: the events that came during it are all handled, in
// order, before the next update, which comes at once.
TEST_F(FrameLoop, EventsThatCameDuringASlowFrameComeBeforeTheNextUpdate) {
    Screen& screen = start();
    int frames = 0;
    screen.on_draw = [&] {
        if (++frames == 2) world.now += 25000;  // the second frame's drawing takes 25 ms
    };
    world.arrivals = {{12000, key(gfx::keys::z)}, {30000, key(gfx::keys::q)}, {34000, CLOSE}};
    EXPECT_EQ(run(), 7);
    EXPECT_THAT(log, testing::ElementsAre("update@0", "draw@0", "present@0",  //
                                          "update@10000", "draw@10000",       //
                                          "z@35000", "q@35000", "close@35000"));
}

// A drawing that says where it drew is presented there only; the whole surface goes when the
// display asks, when something drew without saying where, and on the first frame.
TEST_F(FrameLoop, PresentsOnlyTheAreasTheDrawingNoted) {
    Screen& screen = start();
    screen.on_draw = [&] {
        gfx::Surface& surface = world.surface();
        const std::uint64_t since = surface.version();
        surface.mark_drawn();
        surface.note_changes({1, 1, 2, 2}, since);
        surface.note_changes({0, 3, 4, 1}, surface.version());
    };
    world.arrivals = {{15000, {}, true}, {25000, key(gfx::keys::z)}, {45000, CLOSE}};
    EXPECT_EQ(run(), 7);
    EXPECT_THAT(log, testing::ElementsAre("update@0", "draw@0", "present@0",                          //
                                          "update@10000", "draw@10000", "present 1,1,2,2 0,3,4,1@10000",  //
                                          "other@15000",                                                //
                                          "update@20000", "draw@20000", "present@20000",                //
                                          "z@25000",                                                    //
                                          "update@30000", "draw@30000", "present@30000",  // the key's drawing
                                          "update@40000", "draw@40000", "present 1,1,2,2 0,3,4,1@40000",  //
                                          "close@45000"));
}

// An idle screen whose picture changes with the clock (an animation of 100 ms frames) asks to
// be woken at its next frame: the loop rests until then, runs that frame at once and presents
// its picture, and rests again; between its frames it costs nothing. Each update is told the
// clock's time, and after a rest ended by the wake-up, the time the rest really took.
TEST_F(FrameLoop, AnAnimatedScreenIsWokenAtItsNextFrame) {
    Screen& screen = start();
    screen.resting = true;
    const auto frame_of = [](double seconds) { return int(std::floor(seconds * 10 + 1e-9)); };
    int shown = -1;
    screen.wakes = [&] { return (frame_of(stack.seconds()) + 1) / 10.0; };
    screen.on_draw = [&] {
        if (frame_of(stack.seconds()) != shown) platform_surface().mark_drawn();
        shown = frame_of(stack.seconds());
    };
    std::vector<std::pair<double, double>> told;  // (seconds(), frame_seconds()) at each update
    screen.on_update = [&] { told.emplace_back(stack.seconds(), stack.frame_seconds()); };
    world.arrivals = {{250000, CLOSE}};
    EXPECT_EQ(run(), 7);
    EXPECT_THAT(log, testing::ElementsAre("update@0", "draw@0", "present@0",  //
                                          "update@10000",                     //
                                          "update@100000", "draw@100000", "present@100000",
                                          "update@110000",  //
                                          "update@200000", "draw@200000", "present@200000",
                                          "update@210000",  //
                                          "close@250000"));
    ASSERT_EQ(told.size(), 6u);
    EXPECT_DOUBLE_EQ(told[2].first, 0.1);
    EXPECT_NEAR(told[2].second, 0.09, 1e-9) << "the rest, as long as it took";
    EXPECT_NEAR(told[3].second, 0.01, 1e-9);
    EXPECT_NEAR(told[4].second, 0.09, 1e-9);
}

// A rest until a wake-up that input ends sooner counts as one frame, as any rest that input
// ends; the earliest of the screens' times wakes the loop, and a screen that asks nothing lets
// the others' ask. A wake-up whose drawing changes nothing is not presented, and the loop rests
// again at once.
TEST_F(FrameLoop, WakeUpsComeAtTheEarliestTimeAskedAndInputStillEndsARest) {
    Screen& board = start();
    board.resting = true;
    board.wakes = [&] { return stack.seconds() < 0.25 ? std::optional<double>(0.3) : std::nullopt; };
    stack.push(std::make_unique<Screen>(stack, world));
    Screen& title = static_cast<Screen&>(*stack.current());
    title.resting = true;
    title.wakes = [&] { return stack.seconds() < 0.05 ? std::optional<double>(0.08) : std::nullopt; };
    std::vector<double> seconds;
    title.on_update = [&] { seconds.push_back(stack.frame_seconds()); };
    world.arrivals = {{150000, key(gfx::keys::z)}, {400000, CLOSE}};
    EXPECT_EQ(run(), 7);
    EXPECT_THAT(log, testing::ElementsAre("update@0", "draw@0", "draw@0", "present@0",  //
                                          "update@10000",                               //
                                          "update@80000", "draw@80000", "draw@80000",   // the title's time
                                          "z@150000",                                   // ends the rest
                                          "update@150000", "draw@150000", "draw@150000", "present@150000",
                                          "update@160000",                              //
                                          "update@300000", "draw@300000", "draw@300000",  // the board's
                                          "close@400000"));
    ASSERT_EQ(seconds.size(), 6u);
    EXPECT_NEAR(seconds[2], 0.07, 1e-9) << "woken at the time asked";
    EXPECT_NEAR(seconds[3], 0.01, 1e-9) << "input ended the rest";
    EXPECT_NEAR(seconds[5], 0.14, 1e-9);
}

// Each update is told the time since the one before; a slow frame shows in the next, and the
// frame after a rest is one frame's time, since nothing moved while the loop rested.
TEST_F(FrameLoop, UpdateIsToldTheTimeSinceTheLastOne) {
    Screen& screen = start();
    std::vector<double> seconds;
    int frames = 0;
    screen.on_update = [&] { seconds.push_back(stack.frame_seconds()); };
    screen.on_draw = [&] {
        if (++frames == 2) world.now += 25000;  // the second frame's drawing takes 25 ms
        if (frames == 3) screen.resting = true;
    };
    world.arrivals = {{400000, CLOSE}};
    EXPECT_EQ(run(), 7);
    // Updates at 0 ms, 10, 35 (after the slow frame), then at 285, woken by the rest's limit.
    ASSERT_EQ(seconds.size(), 4u);
    EXPECT_DOUBLE_EQ(seconds[0], 0.01);
    EXPECT_DOUBLE_EQ(seconds[1], 0.01);
    EXPECT_NEAR(seconds[2], 0.025, 1e-9);
    EXPECT_DOUBLE_EQ(seconds[3], 0.01);
}

// A screen quits from any of its handlers: nothing more of the frame happens (no later event,
// no update, no drawing, no present), and the loop returns the status given.
struct QuitCase {
    std::string title;
    std::function<void(Screen&)> arm;  // makes the screen quit with 3 at the right moment
    Log expected;
};

std::ostream& operator<<(std::ostream& out, const QuitCase& c) { return out << c.title; }

class QuitFrom : public FrameLoop, public testing::WithParamInterface<QuitCase> {};

TEST_P(QuitFrom, EndsTheFrameThereAndReturnsTheStatus) {
    Screen& screen = start();
    GetParam().arm(screen);
    // z and e come in the same batch; the close would be the way out if the quit failed.
    world.arrivals = {{10000, key(gfx::keys::z)}, {10000, key(gfx::keys::e)}, {100000, CLOSE}};
    EXPECT_EQ(run(), 3);
    EXPECT_THAT(log, testing::ElementsAreArray(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuitFrom,
    testing::Values(
        QuitCase{"handle_event",
                 [](Screen& s) {
                     s.on_event = [&s](const gfx::Event& event) {
                         if (event.key == gfx::keys::z) s.manager.quit(3);
                     };
                 },
                 {"update@0", "draw@0", "present@0", "z@10000"}},
        QuitCase{"update",
                 [](Screen& s) {
                     s.on_update = [&s] {
                         if (s.world.now >= 10000) s.manager.quit(3);
                     };
                 },
                 {"update@0", "draw@0", "present@0", "z@10000", "e@10000", "update@10000"}},
        QuitCase{"draw",
                 [](Screen& s) {
                     s.on_draw = [&s] {
                         if (s.world.now >= 10000) s.manager.quit(3);
                     };
                 },
                 {"update@0", "draw@0", "present@0", "z@10000", "e@10000", "update@10000",
                  "draw@10000"}}),
    [](const testing::TestParamInfo<QuitCase>& info) { return info.param.title; });

// A screen that takes the last one off the stack, itself, from any of its handlers: the game is
// over, as after a quit with 0, and nothing more of the frame happens. Nothing else could end it:
// no screen is left to hear Escape or the close button.
struct EmptiedCase {
    std::string title;
    std::function<void(Screen&)> arm;  // makes the screen pop itself at the right moment
    Log expected;
};

std::ostream& operator<<(std::ostream& out, const EmptiedCase& c) { return out << c.title; }

class EmptiedFrom : public FrameLoop, public testing::WithParamInterface<EmptiedCase> {};

TEST_P(EmptiedFrom, EndsTheFrameThereWithStatusZero) {
    Screen& screen = start();
    GetParam().arm(screen);
    world.arrivals = {{10000, key(gfx::keys::z)}, {10000, key(gfx::keys::e)}, {100000, CLOSE}};
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(stack.current(), nullptr);
    EXPECT_FALSE(stack.quit_requested()) << "the loop's end is told apart from a quit";
    EXPECT_THAT(log, testing::ElementsAreArray(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EmptiedFrom,
    testing::Values(
        EmptiedCase{"handle_event",
                    [](Screen& s) {
                        s.on_event = [&s](const gfx::Event& event) {
                            if (event.key == gfx::keys::z) s.manager.pop();
                        };
                    },
                    {"update@0", "draw@0", "present@0", "z@10000"}},
        EmptiedCase{"update",
                    [](Screen& s) {
                        s.on_update = [&s] {
                            if (s.world.now >= 10000) s.manager.pop();
                        };
                    },
                    {"update@0", "draw@0", "present@0", "z@10000", "e@10000", "update@10000"}},
        EmptiedCase{"draw",
                    [](Screen& s) {
                        s.on_draw = [&s] {
                            if (s.world.now >= 10000) s.manager.pop();
                        };
                    },
                    {"update@0", "draw@0", "present@0", "z@10000", "e@10000", "update@10000", "draw@10000"}}),
    [](const testing::TestParamInfo<EmptiedCase>& info) { return info.param.title; });

// A stack emptied before the loop starts (a first screen that popped itself as it was pushed)
// runs no frame at all.
TEST_F(FrameLoop, AnEmptyStackRunsNoFrame) {
    world.arrivals = {{10000, key(gfx::keys::z)}};
    EXPECT_EQ(run(), 0);
    EXPECT_THAT(log, testing::IsEmpty());
    EXPECT_EQ(world.arrivals.size(), 1u) << "no event was taken";
}

// A screen may ignore the close button: the loop goes on. But once the process was asked to
// end, the close request that brings it ends the loop when the screen does not quit on it, with
// status 0; a screen that quits on it still gives its own status.
TEST_F(FrameLoop, ACloseRequestIgnoredGoesOnUnlessTheProcessWasAskedToEnd) {
    Screen& screen = start();
    screen.deaf = true;
    screen.on_event = [&](const gfx::Event& event) {
        if (event.key == gfx::keys::z) world.ending = true;  // as a signal sets it, before its request
    };
    world.arrivals = {{5000, CLOSE}, {15000, key(gfx::keys::z)}, {15000, CLOSE}, {15000, key(gfx::keys::e)}};
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(stack.quit_requested());
    EXPECT_THAT(log, testing::ElementsAre("update@0", "draw@0", "present@0",  //
                                          "close@5000",                       // ignored: plays on
                                          "update@10000", "draw@10000",       //
                                          "z@15000", "close@15000"));
}

TEST_F(FrameLoop, AScreenThatQuitsOnTheSignalsCloseRequestGivesItsOwnStatus) {
    start();
    world.ending = true;
    world.arrivals = {{5000, CLOSE}};
    EXPECT_EQ(run(), 7);
    EXPECT_THAT(log, testing::ElementsAre("update@0", "draw@0", "present@0", "close@5000"));
}

}  // namespace
