// The stack's call orders: which screen hears what, and when.
#include "tarvelune/states/state_manager.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tarvelune/graphics/surface.hpp"

namespace {

using Log = std::vector<std::string>;

// Records every call as "<name>.<operation>".
class Recorder : public states::State {
public:
    Recorder(states::StateManager& manager, std::string name, Log& log)
        : State(manager), name(std::move(name)), log(log) {}
    ~Recorder() override { log.push_back(name + ".destroyed"); }

    void handle_event(const gfx::Event& event) override {
        log.push_back(name + ".event");
        if (on_event) on_event(event);
    }
    void update() override { log.push_back(name + ".update"); }
    void draw(gfx::Surface&) override { log.push_back(name + ".draw"); }
    void on_enter() override { log.push_back(name + ".enter"); }
    void on_exit() override { log.push_back(name + ".exit"); }
    bool idle() const override { return resting; }

    std::string name;
    bool resting = false;
    Log& log;
    std::function<void(const gfx::Event&)> on_event;
};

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

}  // namespace
