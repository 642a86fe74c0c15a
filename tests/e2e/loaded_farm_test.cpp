// A farm read from an existing save file: its eco score tints the ground and its plants stand.
#include <gtest/gtest.h>

#include <ostream>
#include <optional>
#include <string>

#include "tests/e2e/game_test.hpp"
#include "tests/e2e/keyboard.hpp"

namespace e2e {
namespace {

// Written by hand, not in the game's own layout, so a copy of it left as it was would show.
const std::string SCORE_90_PLANT_AT_0_0 =
    R"({"plantes": [{"pos": [0, 0], "nom": "Tournesol"}], "score_eco": 90})";

class LoadedFarm : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        if (IsSkipped()) return;
        write_file(dir.save_file(), SCORE_90_PLANT_AT_0_0);
        start();
        ASSERT_TRUE(wait_for_first_frame());
    }
};

TEST_F(LoadedFarm, SavedPlantStandsOnItsCellsTopVertex) {
    const auto plant = find(farm::PLANT);
    ASSERT_TRUE(plant);
    // Cell (0, 0) has its top vertex at (640, 180): the stem is x 635..644, y 160..179.
    EXPECT_EQ(*plant, (Box{{635, 160}, {644, 179}}));
}

// After a quarter turn cell (0, 0) is the map's left corner, top vertex (288, 356).
TEST_F(LoadedFarm, TurningTheViewCarriesThePlantsAlong) {
    type_keys({"r"});
    std::optional<Box> plant;
    EXPECT_TRUE(wait_until([&] { return (plant = find(farm::PLANT)) == Box{{283, 336}, {292, 355}}; },
                           "the stem to move to cell (0, 0)'s new place"))
        << "the stem covers " << (plant ? *plant : Box{});
}

TEST_F(LoadedFarm, EscapeWritesBackTheIntegerScoreAndThePlant) {
    EXPECT_EQ(quit_with_escape(), Ending::exited(0));
    EXPECT_EQ(read_file(dir.save_file()), farm::save_text("90", {{0, 0}}));
}

TEST_F(LoadedFarm, NewPlantsFollowTheLoadedOnes) {
    type_keys({"e"});
    EXPECT_TRUE(wait_for_save_file(farm::save_text("90", {{0, 0}, {5, 5}})));
}

// The player is drawn after a plant on its own cell: the stem's foot is under the dot.
TEST_F(LoadedFarm, PlayerIsDrawnOverAPlantOnItsCell) {
    type_keys({"e"});
    const Point start = farm::anchor(farm::START);
    ASSERT_TRUE(wait_for_colour({start.x, start.y - 15}, farm::PLANT));
    EXPECT_EQ(x11->pixel(window, start.x, start.y - 5), farm::PLAYER);
}

struct Tint {
    const char* name;
    const char* score;  ///< as written in the file
    int red;

    friend void PrintTo(const Tint& c, std::ostream* out) { *out << c.name; }
};

class EcoTint : public GameTest, public testing::WithParamInterface<Tint> {};

TEST_P(EcoTint, TilesTakeTheSavedScoreAsTheirRed) {
    write_file(dir.save_file(), std::string(R"({"score_eco": )") + GetParam().score + R"(, "plantes": []})");
    start();
    ASSERT_TRUE(wait_for_first_frame());
    const Rgb expected{GetParam().red, 100, 50};
    const Image frame = screen();
    for (const farm::Cell cell : {farm::Cell{0, 0}, farm::Cell{11, 0}, farm::Cell{0, 11}, farm::Cell{11, 11}}) {
        const Point centre = farm::tile_centre(cell);
        EXPECT_EQ(frame.at(centre.x, centre.y), expected) << "inside tile " << Point{cell.x, cell.y};
    }
}

INSTANTIATE_TEST_SUITE_P(Scores, EcoTint,
                         testing::Values(Tint{"Integer90", "90", 90}, Tint{"Real12_7", "12.7", 50},
                                         Tint{"Real90_9", "90.9", 90}, Tint{"Exactly50", "50", 50},
                                         Tint{"Negative", "-3", 50}, Tint{"Real200", "200.0", 200}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
