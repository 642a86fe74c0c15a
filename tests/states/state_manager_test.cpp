// The stack's call orders: which screen hears what, and when.
#include "tarvelune/states/state_manager.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tarvelune/graphics/surface.hpp"

namespace {

using Log = std::vector<std::string>;

// Records every call as "<name>.<operation>".
class Recorder : public states::State {
public:
    Recorder(states::StateManager& manager, std::string name, Log& log)
        : State(manager), name(std::move(name)), log(log) {}
    ~Recorder() override {
        log.push_back(name + ".destroyed");
        if (on_destroy) on_destroy();
    }

    void handle_event(const gfx::Event& event) override {
        log.push_back(name + ".event");
        if (on_event) on_event(event);
    }
    void update() override {
        log.push_back(name + ".update");
        if (on_update) on_update();
    }
    void draw(gfx::Surface&) override {
        log.push_back(name + ".draw");
        if (on_draw) on_draw();
    }
    void on_enter() override { log.push_back(name + ".enter"); }
    void on_exit() override { log.push_back(name + ".exit"); }
    bool idle() const override { return resting; }

    std::string name;
    bool resting = false;
    Log& log;
    std::function<void(const gfx::Event&)> on_event;
    std::function<void()> on_update;
    std::function<void()> on_draw;
    std::function<void()> on_destroy;
};

// The name of the stack's top screen, "none" for an empty stack.
std::string top_name(const states::StateManager& stack) {
    const auto* top = dynamic_cast<const Recorder*>(stack.current());
    return top ? top->name : "none";
}

struct Step {
    enum Op { push, pop, switch_to, event, update, draw } op;
    std::string name = {};  // the screen pushed or switched in
};

// A screen taken off is destroyed once the operation that took it off has finished.
struct Case {
    std::string title;
    std::vector<Step> steps;
    Log expected;      // the calls, in order, after the set-up steps
    std::string top;   // current() afterwards, "" for none
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.title; }

class StackOrder : public testing::TestWithParam<Case> {};

TEST_P(StackOrder, CallsReachTheRightScreensInOrder) {
    const Case& c = GetParam();
    Log log;
    gfx::Surface surface = gfx::Surface::create(4, 4);
    std::vector<Recorder*> made;
    {
        states::StateManager stack;
        for (const Step& step : c.steps) {
            switch (step.op) {
                case Step::push:
                case Step::switch_to: {
                    auto screen = std::make_unique<Recorder>(stack, step.name, log);
                    made.push_back(screen.get());
                    if (step.op == Step::push) stack.push(std::move(screen));
                    else stack.switch_to(std::move(screen));
                    break;
                }
                case Step::pop: stack.pop(); break;
                case Step::event: stack.handle_event({}); break;
                case Step::update: stack.update(); break;
                case Step::draw: stack.draw(surface); break;
            }
        }
        auto* top = dynamic_cast<Recorder*>(stack.current());
        EXPECT_EQ(top ? top->name : "", c.top);
        EXPECT_THAT(log, testing::ElementsAreArray(c.expected));
        log.clear();
    }
}

using S = Step;
INSTANTIATE_TEST_SUITE_P(
    Cases, StackOrder,
    testing::Values(
        Case{"push_onto_empty", {{S::push, "A"}}, {"A.enter"}, "A"},
        Case{"push_covers",
             {{S::push, "A"}, {S::push, "B"}, {S::event}, {S::update}, {S::draw}},
             {"A.enter", "A.exit", "B.enter", "B.event", "B.update", "A.draw", "B.draw"},
             "B"},
        Case{"pop_uncovers",
             {{S::push, "A"}, {S::push, "B"}, {S::pop}, {S::event}},
             {"A.enter", "A.exit", "B.enter", "B.exit", "A.enter", "B.destroyed", "A.event"},
             "A"},
        Case{"pop_last", {{S::push, "A"}, {S::pop}}, {"A.enter", "A.exit", "A.destroyed"}, ""},
        Case{"pop_empty_does_nothing", {{S::pop}}, {}, ""},
        Case{"switch_on_empty_is_a_push_without_exit", {{S::switch_to, "C"}}, {"C.enter"}, "C"},
        Case{"switch_leaves_the_covered_screen_alone",
             {{S::push, "A"}, {S::push, "B"}, {S::switch_to, "C"}, {S::draw}},
             {"A.enter", "A.exit", "B.enter", "B.exit", "C.enter", "B.destroyed", "A.draw",
              "C.draw"},
             "C"},
        Case{"empty_stack_ignores_event_update_draw", {{S::event}, {S::update}, {S::draw}}, {},
             ""}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.title; });

// A screen that pops itself from its own handler, then reads its own members: the stack must
// keep it alive until the handler returns (AddressSanitizer catches a use after free here).
TEST(StackLifetime, ScreenThatPopsItselfFinishesItsHandler) {
    Log log;
    states::StateManager stack;
    stack.push(std::make_unique<Recorder>(stack, "A", log));
    auto b = std::make_unique<Recorder>(stack, "B", log);
    Recorder* self = b.get();
    self->on_event = [self](const gfx::Event&) {
        self->manager.pop();
        self->log.push_back(self->name + ".after_pop");  // touches the popped screen
    };
    stack.push(std::move(b));
    log.clear();

    stack.handle_event({});
    stack.handle_event({});
    EXPECT_THAT(log, testing::ElementsAre("B.event", "B.exit", "A.enter", "B.after_pop",
                                          "B.destroyed", "A.event"));
}

TEST(StackLifetime, ScreenSwitchedOutFromItsHandlerLivesUntilTheHandlerReturns) {
    Log log;
    states::StateManager stack;
    auto a = std::make_unique<Recorder>(stack, "A", log);
    Recorder* self = a.get();
    self->on_event = [self, &log](const gfx::Event&) {
        self->manager.switch_to(std::make_unique<Recorder>(self->manager, "C", log));
        self->log.push_back(self->name + ".after_switch");
    };
    stack.push(std::move(a));
    log.clear();

    stack.handle_event({});
    EXPECT_THAT(log, testing::ElementsAre("A.event", "A.exit", "C.enter", "A.after_switch",
                                          "A.destroyed"));
}

// A quit is only recorded: the loop reads it. The first request stands, as the first call of
// an exit would have ended the program there.
TEST(StackQuit, TheFirstRequestedStatusStands) {
    states::StateManager stack;
    EXPECT_FALSE(stack.quit_requested());
    stack.quit(1);
    stack.quit(0);
    EXPECT_TRUE(stack.quit_requested());
    EXPECT_EQ(stack.exit_status(), 1);
}

// Every screen is drawn each frame, so the stack is idle only when each one, covered or not, is.
TEST(StackIdle, OnlyWhenEveryScreenIs) {
    Log log;  // outlives the stack, whose screens log their end
    states::StateManager stack;
    EXPECT_FALSE(stack.idle()) << "an empty stack";
    auto bottom = std::make_unique<Recorder>(stack, "A", log);
    Recorder& a = *bottom;
    stack.push(std::move(bottom));
    auto top = std::make_unique<Recorder>(stack, "B", log);
    Recorder& b = *top;
    stack.push(std::move(top));
    const struct {
        bool a, b, idle;
    } cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
    for (const auto& c : cases) {
        a.resting = c.a;
        b.resting = c.b;
        EXPECT_EQ(stack.idle(), c.idle) << "A idle " << c.a << ", B idle " << c.b;
    }
}

// Screens that change the stack from update and draw, then read their own members: the screen
// taken off must outlive the call (AddressSanitizer catches a use after free), and a draw pass
// goes on over the stack as it now is.
struct ChangeCase {
    std::string title;
    enum Where { update, draw } where;
    enum What { pop_self, push_new } what;
    Log expected;  // after A then B were pushed
};

std::ostream& operator<<(std::ostream& out, const ChangeCase& c) { return out << c.title; }

class ChangeFromAHandler : public testing::TestWithParam<ChangeCase> {};

TEST_P(ChangeFromAHandler, TheScreenLivesUntilItsHandlerReturns) {
    const ChangeCase& c = GetParam();
    Log log;
    gfx::Surface surface = gfx::Surface::create(4, 4);
    states::StateManager stack;
    stack.push(std::make_unique<Recorder>(stack, "A", log));
    auto b = std::make_unique<Recorder>(stack, "B", log);
    Recorder* self = b.get();
    bool done = false;
    const auto change = [&, self] {
        if (std::exchange(done, true)) return;
        if (c.what == ChangeCase::pop_self)
            self->manager.pop();
        else
            self->manager.push(std::make_unique<Recorder>(self->manager, "C", log));
        self->log.push_back(self->name + ".after");  // touches the screen that ran the change
    };
    (c.where == ChangeCase::update ? self->on_update : self->on_draw) = change;
    stack.push(std::move(b));
    log.clear();

    if (c.where == ChangeCase::update) stack.update();
    stack.draw(surface);
    EXPECT_THAT(log, testing::ElementsAreArray(c.expected));
}

using C = ChangeCase;
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeFromAHandler,
    testing::Values(
        C{"pop_from_update", C::update, C::pop_self,
          {"B.update", "B.exit", "A.enter", "B.after", "B.destroyed", "A.draw"}},
        C{"push_from_update", C::update, C::push_new,
          {"B.update", "B.exit", "C.enter", "B.after", "A.draw", "B.draw", "C.draw"}},
        // The top screen goes during the pass: nothing is left above it to draw.
        C{"pop_from_draw", C::draw, C::pop_self,
          {"A.draw", "B.draw", "B.exit", "A.enter", "B.after", "B.destroyed"}},
        // The new top screen is drawn in the same pass, over the one that pushed it.
        C{"push_from_draw", C::draw, C::push_new,
          {"A.draw", "B.draw", "B.exit", "C.enter", "B.after", "C.draw"}}),
    [](const testing::TestParamInfo<ChangeCase>& info) { return info.param.title; });

// A bottom screen that pops the one above it while drawing: the popped screen is not drawn.
TEST(StackLifetime, ScreenPoppedByTheOneBelowDuringDrawIsNotDrawn) {
    Log log;
    gfx::Surface surface = gfx::Surface::create(4, 4);
    states::StateManager stack;
    auto a = std::make_unique<Recorder>(stack, "A", log);
    Recorder* bottom = a.get();
    bottom->on_draw = [bottom] { bottom->manager.pop(); };
    stack.push(std::move(a));
    stack.push(std::make_unique<Recorder>(stack, "B", log));
    log.clear();

    stack.draw(surface);
    EXPECT_THAT(log, testing::ElementsAre("A.draw", "B.exit", "A.enter", "B.destroyed"));
    EXPECT_EQ(top_name(stack), "A");
}

// A screen whose destructor reads the stack, when it is freed after its own handler popped it,
// and when the stack itself goes: it sees the stack without itself, never a half-removed entry.
TEST(StackLifetime, DestructorsThatReadTheStackSeeItWithoutThem) {
    Log log;
    {
        states::StateManager stack;
        for (const char* name : {"A", "B", "C"}) {
            auto screen = std::make_unique<Recorder>(stack, name, log);
            Recorder* self = screen.get();
            self->on_destroy = [self] { self->log.push_back("top:" + top_name(self->manager)); };
            stack.push(std::move(screen));
        }
        auto* c = dynamic_cast<Recorder*>(stack.current());
        c->on_event = [c](const gfx::Event&) { c->manager.pop(); };
        log.clear();
        stack.handle_event({});
        EXPECT_THAT(log, testing::ElementsAre("C.event", "C.exit", "B.enter", "C.destroyed", "top:B"));
        log.clear();
    }
    EXPECT_THAT(log, testing::ElementsAre("B.destroyed", "top:A", "A.destroyed", "top:none"));
}

// A destructor that changes the stack: freeing the retired screen pops the next one, which is
// retired and freed in its turn, and the stack is left consistent.
TEST(StackLifetime, DestructorThatPopsAnotherScreen) {
    Log log;
    states::StateManager stack;
    stack.push(std::make_unique<Recorder>(stack, "A", log));
    stack.push(std::make_unique<Recorder>(stack, "B", log));
    auto c = std::make_unique<Recorder>(stack, "C", log);
    Recorder* self = c.get();
    self->on_event = [self](const gfx::Event&) { self->manager.pop(); };
    states::StateManager* manager = &stack;
    self->on_destroy = [manager] { manager->pop(); };
    stack.push(std::move(c));
    log.clear();

    stack.handle_event({});
    EXPECT_THAT(log, testing::ElementsAre("C.event", "C.exit", "B.enter", "C.destroyed", "B.exit",
                                          "A.enter", "B.destroyed"));
    EXPECT_EQ(top_name(stack), "A");
}

// The bottom screen is the one every other covers, whatever came and went above it.
TEST(StackBottom, IsTheScreenEveryOtherCovers) {
    Log log;  // outlives the stack, whose screens log their end
    states::StateManager stack;
    EXPECT_EQ(stack.bottom(), nullptr);
    stack.push(std::make_unique<Recorder>(stack, "board", log));
    states::State* board = stack.current();
    EXPECT_EQ(stack.bottom(), board);
    stack.push(std::make_unique<Recorder>(stack, "title", log));
    stack.switch_to(std::make_unique<Recorder>(stack, "pause", log));
    EXPECT_EQ(stack.bottom(), board);
    stack.pop();
    EXPECT_EQ(stack.bottom(), board);
    stack.switch_to(std::make_unique<Recorder>(stack, "next", log));
    EXPECT_EQ(top_name(stack), "next");
    EXPECT_EQ(stack.bottom(), stack.current());
    stack.pop();
    EXPECT_EQ(stack.bottom(), nullptr);
}

// A null screen would be called into at once (its on_enter): it is refused before anything is
// called, and the stack stays as it was.
TEST(StackNull, PushAndSwitchRefuseANullScreenAndChangeNothing) {
    Log log;
    states::StateManager stack;
    EXPECT_THROW(stack.push(nullptr), std::invalid_argument);
    EXPECT_THROW(stack.switch_to(nullptr), std::invalid_argument);
    EXPECT_EQ(stack.current(), nullptr);
    stack.push(std::make_unique<Recorder>(stack, "A", log));
    log.clear();
    EXPECT_THROW(stack.push(nullptr), std::invalid_argument);
    EXPECT_THROW(stack.switch_to(nullptr), std::invalid_argument);
    EXPECT_THAT(log, testing::IsEmpty());
    EXPECT_EQ(top_name(stack), "A");
}

}  // namespace
