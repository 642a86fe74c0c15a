/*
 * Tables of inputs and expected results check that a grid step stays inside the grid and that a
 * score is computed, shifted and limited as asked. A score holds a stored value and a list of
 * modifiers. compute feeds the value through the list and returns the result, while add and clamp
 * change the stored value itself.
 */
#include "tarvelune/core/entity.hpp"

#include <climits>
#include <vector>

#include <gtest/gtest.h>

namespace {

using core::GridPos;

// `to` is `from` plus the step, each axis kept within 0 to grid_size - 1: 5 + 20 on a grid of 12
// ends at 11.
struct MoveCase {
    GridPos from;
    int dx, dy, grid_size;
    GridPos to;
};

TEST(EntityMove, EachAxisIsClampedToTheGrid) {
    const MoveCase cases[] = {
        {{0, 3}, -1, 0, 12, {0, 3}},
        {{11, 11}, 1, 1, 12, {11, 11}},
        {{5, 5}, 0, -1, 12, {5, 4}},
        {{5, 5}, 20, 0, 12, {11, 5}},      // a step larger than the grid ends at the edge
        {{3, 4}, 1, -1, 12, {4, 3}},       // both axes at once
        {{0, 11}, -1, 1, 12, {0, 11}},     // clamped on both axes independently
        {{2, 9}, -5, 1, 12, {0, 10}},      // one axis clamped, the other free
        {{5, 5}, INT_MAX, INT_MIN, 12, {11, 0}},  // no overflow on the way
        {{0, 0}, 3, 3, 1, {0, 0}},         // a one-cell grid
    };
    for (const MoveCase& c : cases) {
        core::Entity e(c.from);
        e.move(c.dx, c.dy, c.grid_size);
        EXPECT_EQ(e.grid_pos, c.to) << "from (" << c.from.x << ", " << c.from.y << ") by (" << c.dx
                                    << ", " << c.dy << ") in " << c.grid_size;
    }
}

double twice(double v) { return v * 2; }
double plus_one(double v) { return v + 1; }

TEST(Score, ComputeRunsTheChainInRegistrationOrder) {
    struct Case {
        std::vector<double (*)(double)> chain;
        double expected;
    };
    // Doubling and adding one do not commute, so a reversed chain shows: (100 × 2) + 1 = 201 but
    // (100 + 1) × 2 = 202. An empty chain gives the value itself.
    const Case cases[] = {{{}, 100.0}, {{twice, plus_one}, 201.0}, {{plus_one, twice}, 202.0}};
    for (const Case& c : cases) {
        core::Score score{100.0};
        for (auto fn : c.chain) score.add_modifier(fn);
        EXPECT_EQ(score.compute(), c.expected);
        EXPECT_EQ(score.value, 100.0);  // compute leaves the stored value alone
    }
}

TEST(Score, AddModifierHandsBackTheFunctionAndEveryComputeRunsTheWholeChain) {
    core::Score score{10.0};
    double offset = 1.0;
    int calls = 0;
    const core::ScoreModifier returned = score.add_modifier(twice);
    EXPECT_EQ(*returned.target<double (*)(double)>(), &twice);
    score.add_modifier([&](double v) { ++calls; return v + offset; });

    EXPECT_EQ(score.compute(), 21.0);
    offset = 5.0;
    EXPECT_EQ(score.compute(), 25.0);  // nothing cached
    EXPECT_EQ(calls, 2);

    score.add(-4.5);
    EXPECT_EQ(score.compute(), 16.0);
}

TEST(Score, ModifierMayRegisterAnotherWhileTheChainRuns) {
    core::Score score{1.0};
    score._modifiers.reserve(1);  // the registration below must move the list
    // The size check registers plus_one once only: 1 × 10 + 1 = 11 on both calls, where a second
    // registration would make the later one 12.
    score.add_modifier([&score](double v) {
        if (score._modifiers.size() == 1) score.add_modifier(plus_one);
        return v * 10;
    });
    EXPECT_EQ(score.compute(), 11.0);  // the new modifier already runs in this call
    EXPECT_EQ(score.compute(), 11.0);
}

TEST(Score, ClampLimitsToTheRangeAndMinWinsWhenTheRangeIsEmpty) {
    struct Case {
        double value, min_val, max_val, expected;
    };
    // The results are those of applying the upper bound first and the lower one last: 75 in [60,
    // 50] falls to 50, then rises to 60.
    const Case cases[] = {
        {80, 0, 50, 50}, {10, 60, 50, 60}, {-5, 0, 50, 0}, {30, 0, 50, 30}, {75, 60, 50, 60},
    };
    for (const Case& c : cases) {
        core::Score score{c.value};
        score.clamp(c.min_val, c.max_val);
        EXPECT_EQ(score.value, c.expected) << c.value << " in [" << c.min_val << ", " << c.max_val << "]";
    }
}

}  // namespace
