// The save file as the player leaves it: when it is written, and exactly what it holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/game_test.hpp"
#include "tests/e2e/keyboard.hpp"
#include "tests/save_file_examples.hpp"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using farm::anchor;

using test_examples::NO_PLANTS;
using test_examples::ONE_SUNFLOWER_AT_5_5;

using SaveFile = RunningGame;

TEST_F(SaveFile, PlantingThenEscapeLeavesTheOneSunflowerFileAndStatusZero) {
    type_keys({"e"});
    EXPECT_EQ(quit_with_escape(), Ending::exited(0));
    EXPECT_EQ(read_file(dir.save_file()), ONE_SUNFLOWER_AT_5_5);
}

TEST_F(SaveFile, CloseButtonSavesTheEmptyFarmSilentlyWithStatusZero) {
    x11->send_close_request(window);
    EXPECT_EQ(finish(), Ending::exited(0));
    EXPECT_EQ(read_file(dir.save_file()), NO_PLANTS);
    EXPECT_EQ(game->out(), "");
    EXPECT_EQ(game->err(), "");
}

// Walking and turning write nothing; no data/ directory appears either.
TEST_F(SaveFile, NothingIsWrittenBeforeThePlayerPlantsOrQuits) {
    type_keys({"d", "r", "z", "r", "r", "r"});
    // Back in rotation 0, at (6, 4): every key above has been handled.
    ASSERT_TRUE(wait_for_dot_at(anchor({6, 4})));
    EXPECT_FALSE(fs::exists(dir.data_dir()));
}

// The planting is saved at once, not at quit, and the game goes on.
TEST_F(SaveFile, PlantingSavesAtOnceAndTheGameGoesOn) {
    type_keys({"e"});
    EXPECT_TRUE(wait_for_save_file(ONE_SUNFLOWER_AT_5_5));
    EXPECT_TRUE(game->running());
}

// Plants are saved where the player stood, in planting order; after a turn the keys still
// walk the grid, not the screen.
TEST_F(SaveFile, PlantsPlantedAlongTheWayAreSavedAtTheirCells) {
    type_keys({"d", "d", "s", "e", "r", "d", "e", "z", "z", "e", "r", "q", "e"});
    EXPECT_EQ(quit_with_escape(), Ending::exited(0));
    EXPECT_EQ(read_file(dir.save_file()), farm::save_text("100.0", {{7, 6}, {8, 6}, {8, 4}, {7, 4}}));
}

// Planting twice on one cell keeps both plants.
TEST_F(SaveFile, PlantingTwiceOnOneCellKeepsBoth) {
    type_keys({"e", "e"});
    EXPECT_TRUE(wait_for_save_file(farm::save_text("100.0", {{5, 5}, {5, 5}})));
}

}  // namespace
}  // namespace e2e
