/*
 * Checks the drawing of a plant's rarity and the value a harvest returns. The DrawRank tests call
 * draw_rank with fixed weights and a fixed draw, so their results are exact, while the Harvest
 * tests go through recolter, which draws by itself. A harvest draws the rarity first, takes the
 * base value times the rank plus one, then passes that value through the registered hooks in turn.
 * Because the hooks live in one list for the process, the tests that count on its content use the
 * fixture.
 */
#include "tarvelune/core/farming.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/hook_lists.hpp"

namespace {

using core::Plante;
using core::RARITES;

// The hook list is process-wide: every test starts with it empty and gives it back as it was.
class Harvest : public testing::Test {
protected:
    support::EmptyHookLists hooks;
};

TEST_F(Harvest, ANewPlantHasTheDefaults) {
    const Plante a({3, 4});
    EXPECT_EQ(a.grid_pos, (core::GridPos{3, 4}));
    EXPECT_EQ(a.nom, "Tournesol");
    EXPECT_EQ(a.croissance, 0);
    EXPECT_EQ(a.rarete, "Commun");
    EXPECT_EQ(a.valeur_base, 50.0);
    EXPECT_EQ(a.poids_rarete, (std::array<double, 5>{100.0, 20.0, 5.0, 1.0, 0.1}));
    EXPECT_EQ(std::vector<std::string_view>(RARITES.begin(), RARITES.end()),
              (std::vector<std::string_view>{"Commun", "Rare", "\xC3\x89pique", "L\xC3\xA9gendaire", "Mythique"}));
}

TEST_F(Harvest, AllWeightOnOneRarityAlwaysDrawsItAndItsValue) {
    for (std::size_t rank = 0; rank < RARITES.size(); ++rank) {
        for (const double base : {50.0, 7.5}) {
            Plante p({1, 2});
            p.valeur_base = base;
            p.poids_rarete.fill(0.0);
            // The weight is 0.25 for the first four ranks, so the weights need not add up to 1:
            // only their shares of the sum count.
            p.poids_rarete[rank] = rank == 4 ? 1.0 : 0.25;
            for (int draw = 0; draw < 200; ++draw) {
                ASSERT_EQ(p.recolter(), base * static_cast<double>(rank + 1)) << "rank " << rank;
                ASSERT_EQ(p.rarete, RARITES[rank]);
            }
            // A harvest changes nothing but the rarity.
            EXPECT_EQ(p.grid_pos, (core::GridPos{1, 2}));
            EXPECT_EQ(p.nom, "Tournesol");
            EXPECT_EQ(p.valeur_base, base);
        }
    }
}

TEST(DrawRank, TheFirstRunningSumAboveTheDrawWins) {
    struct Case {
        std::vector<double> weights;
        double unit;
        std::size_t rank;
    };
    // The largest double below 1 stands for the highest draw, where rounding could otherwise run
    // past the last rank that has weight.
    const double below_one = std::nextafter(1.0, 0.0);
    // The draw is scaled by the sum of the weights. With 1, 1, 1, 1, 4 the sum is 8, so 0.125
    // becomes 1: the first running sum, 1, is not above it, and the second, 2, gives rank 1. With
    // the default weights the sum is 126.1, so 0.79 becomes about 99.6 and stays under 100, while
    // 0.80 becomes about 100.9 and falls to rank 1.
    const Case cases[] = {
        {{1, 1, 1, 1, 4}, 0.0, 0},
        {{1, 1, 1, 1, 4}, 0.124, 0},
        {{1, 1, 1, 1, 4}, 0.125, 1},  // a sum equal to the draw is not above it
        {{1, 1, 1, 1, 4}, 0.5, 4},
        {{1, 1, 1, 1, 4}, below_one, 4},
        {{0, 1, 0, 0, 0}, 0.0, 1},    // a zero weight is never drawn, even at 0
        {{0, 0, 0, 0, 1}, 0.0, 4},
        {{1, 0, 0, 0, 0}, below_one, 0},
        {{1, 1, 1, 1, 0}, below_one, 3},
        {{100, 20, 5, 1, 0.1}, 0.79, 0},
        {{100, 20, 5, 1, 0.1}, 0.80, 1},
        {{100, 20, 5, 1, 0.1}, 0.9995, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::draw_rank(c.weights, c.unit), c.rank) << "unit " << c.unit;
}

TEST(DrawRank, WeightsThatCannotBeDrawnFromAreRefused) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Two lists would pass a check of the sum's sign alone: 2 and -1 add up to 1, and twice 1e308
    // overflows to infinity though each weight is finite.
    const std::vector<std::vector<double>> refused = {
        {}, {1, 2, 3, 4}, {1, 2, 3, 4, 5, 6}, {0, 0, 0, 0, 0}, {2, -1, 0, 0, 0},
        {nan, 1, 1, 1, 1}, {inf, 1, 1, 1, 1}, {1e308, 1e308, 0, 0, 0},
    };
    for (const auto& weights : refused) {
        EXPECT_THROW(core::draw_rank(weights, 0.5), std::invalid_argument) << weights.size() << " weights";
        if (weights.size() != 5) continue;  // a plant holds exactly one weight per rarity
        Plante p({0, 0});
        p.rarete = "Rare";
        std::copy(weights.begin(), weights.end(), p.poids_rarete.begin());
        EXPECT_THROW(p.recolter(), std::invalid_argument);
        // The refusal comes before the rarity is written, so a failed harvest leaves the plant's
        // old one in place.
        EXPECT_EQ(p.rarete, "Rare");
    }
}

TEST_F(Harvest, DefaultWeightsDrawEachRarityAtItsShare) {
    // Far more draws than needed for a six-sigma margin on every share.
    constexpr int DRAWS = 200000;
    const double weights[] = {100.0, 20.0, 5.0, 1.0, 0.1};
    int seen[5] = {};
    Plante p({0, 0});
    for (int i = 0; i < DRAWS; ++i) {
        const double value = p.recolter();
        // With the default base of 50 the value gives the rank back: 50 is rank 0 and 250 is rank
        // 4. A value under 50 would wrap round to a huge number, which the next check catches
        // before it is used as an index.
        const auto rank = static_cast<std::size_t>(value / 50.0) - 1;
        ASSERT_LT(rank, 5u);
        ASSERT_EQ(p.rarete, RARITES[rank]);
        ++seen[rank];
    }
    for (int rank = 0; rank < 5; ++rank) {
        // 126.1 is the sum of the default weights. The rarest share is 0.1 / 126.1, or about 159
        // harvests in 200000, with a margin of about 75 either way.
        const double share = weights[rank] / 126.1;
        const double sigma = std::sqrt(share * (1 - share) / DRAWS);
        EXPECT_NEAR(static_cast<double>(seen[rank]) / DRAWS, share, 6 * sigma) << RARITES[rank];
    }
}

TEST_F(Harvest, HooksChangeTheValueInRegistrationOrder) {
    std::vector<std::string> seen;
    const core::HarvestHook doubling = [&](Plante& plante, double valeur) {
        seen.push_back(plante.rarete + " " + std::to_string(static_cast<int>(valeur)));
        return valeur * 2;
    };
    const core::HarvestHook returned = core::on_harvest(doubling);
    // Two std::function objects can't be compared, so the type of the callable held is what shows
    // that the hook came back.
    EXPECT_EQ(returned.target_type(), doubling.target_type());
    core::on_harvest([&](Plante& plante, double valeur) {
        seen.push_back(plante.nom + " " + std::to_string(static_cast<int>(valeur)));
        plante.nom = "Cueilli";
        return valeur + 1;
    });

    Plante p({0, 0});
    p.poids_rarete = {0, 1, 0, 0, 0};
    EXPECT_EQ(p.recolter(), 201.0);  // (100 × 2) + 1, not (100 + 1) × 2
    // The first hook already sees the drawn rarity and the base doubled for it, 50 × 2.
    EXPECT_EQ(seen, (std::vector<std::string>{"Rare 100", "Tournesol 200"}));
    EXPECT_EQ(p.nom, "Cueilli");  // hooks get the plant itself
}

TEST_F(Harvest, AHookMayRegisterAnotherWhileTheHarvestRuns) {
    hooks.clear();  // no spare room in the list: the registration below must move it
    core::on_harvest([](Plante&, double valeur) {
        // The size test lets only the first harvest register the extra hook. That harvest already
        // runs it, giving 50 × 10 + 3, and the second one gives 503 again, where a further
        // registration would make it 506.
        if (core::harvest_hooks().size() == 1) core::on_harvest([](Plante&, double v) { return v + 3; });
        return valeur * 10;
    });
    Plante p({0, 0});
    p.poids_rarete = {1, 0, 0, 0, 0};
    EXPECT_EQ(p.recolter(), 503.0);
    EXPECT_EQ(p.recolter(), 503.0);
}

}  // namespace
