// The farm screen driven directly: events made here, a save file in a temporary directory.
#include "app/farm_state.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "app/eco.hpp"
#include "app/main.hpp"
#include "tarvelune/engine/renderer.hpp"
#include "tarvelune/graphics/draw.hpp"
#include "tarvelune/graphics/surface.hpp"
#include "tarvelune/states/state_manager.hpp"
#include "tests/save_file_examples.hpp"

namespace {

namespace fs = std::filesystem;
using test_examples::NO_PLANTS;
using test_examples::ONE_SUNFLOWER_AT_5_5;

// The real start-up registration, once for the whole test program.
class GameRegistration : public testing::Environment {
public:
    // GoogleTest runs this once, before the first fixture is set up, so what app::register_game
    // puts in place is there whichever test a filter picks.
    void SetUp() override { app::register_game(); }
};
// GoogleTest takes ownership of the environment, so nothing deletes it here. The constant exists
// for its initialiser, which adds the environment while globals are being set up, ahead of the
// test run.
const auto* const registration = testing::AddGlobalTestEnvironment(new GameRegistration);

gfx::Event key(gfx::Key k) { return {gfx::EventType::key_press, k}; }

// Binary mode keeps the bytes as they are for exact comparison. A file that cannot be opened gives
// an empty string, not an error.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, so the file is flushed and closed when the statement ends, before a
// SaveManager can read it. Older content is truncated.
void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class FarmScreen : public testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so tests of this fixture do not share a save file.
        dir = fs::temp_directory_path() /
              ("farm_state_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "_" + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        // A parameterised test's name holds a slash, as in "Name/0", which adds a level to the
        // path, so the parents have to be made too.
        fs::create_directories(dir);
        // The "data" folder is deliberately not made: several tests take its absence as proof that
        // nothing was saved.
        save_path = dir / "data" / "historique.json";
        // The score is global and outlives each test. Loading a save or assigning to it, as the
        // redraw test does, would otherwise leak into the next test.
        app::_eco_score_ref->value = 100.0;
    }
    // Tests that build their own stack leave this one empty, hence the null check before the cast.
    void TearDown() override {
        // A save may still be running; the folder goes only once it is written.
        if (stack.current() != nullptr) static_cast<app::FarmState&>(*stack.current()).saver.finish();
        fs::remove_all(dir);
    }

    // Builds the screen on the stack as main does.
    app::FarmState& start(const fs::path& path) {
        // The manager is kept in the fixture because the screen is handed it and lives on the
        // stack after this function returns.
        save = std::make_unique<core::SaveManager>(path);
        stack.push(std::make_unique<app::FarmState>(stack, *save, *app::_eco_score_ref));
        // The cast is unchecked. It holds because this function is the only one that pushes onto
        // this stack, and it pushes a FarmState.
        return static_cast<app::FarmState&>(*stack.current());
    }
    app::FarmState& start() { return start(save_path); }

    gfx::Color tile_color_after_draw(app::FarmState& farm) {
        farm.draw(surface);
        return surface.pixel(640, 200);  // inside tile (0, 0), clear of the player
    }

    fs::path dir;
    fs::path save_path;
    std::unique_ptr<core::SaveManager> save;
    // Declared after `save`, so it is destroyed first, and the screen on it goes before the
    // manager that screen was given.
    states::StateManager stack;
    gfx::Surface surface = gfx::Surface::create(app::SCREEN_W, app::SCREEN_H);
};

// The walk returns to its start: z and s cancel out, and so do d and q, with a turn in between.
// The planting at the end must therefore fall on (5, 5) again.
TEST_F(FarmScreen, FirstRunWritesNothingUntilPlanting) {
    app::FarmState& farm = start();
    EXPECT_EQ(app::_eco_score_ref->value, 100.0);
    EXPECT_TRUE(farm.plantes.empty());
    EXPECT_EQ(farm.player.grid_pos, (engine::GridPos{5, 5}));
    for (gfx::Key k : {gfx::keys::z, gfx::keys::d, gfx::keys::r, gfx::keys::q, gfx::keys::s})
        stack.handle_event(key(k));
    stack.update();
    stack.draw(surface);
    EXPECT_EQ(surface.pixel(640, 200), (gfx::Color{100, 100, 50}));
    // Neither walking, turning, updating nor drawing may save, so not even the folder exists yet.
    EXPECT_FALSE(fs::exists(dir / "data"));

    stack.handle_event(key(gfx::keys::e));
    // Planting starts a save that may still be running when handle_event returns. finish() waits
    // for it and says whether it succeeded, so the file is read only afterwards.
    EXPECT_TRUE(farm.saver.finish());
    EXPECT_EQ(read_file(save_path), ONE_SUNFLOWER_AT_5_5);
}

TEST_F(FarmScreen, TwoPlantingsOnOneCellGiveTwoPlantsInOrder) {
    app::FarmState& farm = start();
    stack.handle_event(key(gfx::keys::e));
    stack.handle_event(key(gfx::keys::e));
    ASSERT_EQ(farm.plantes.size(), 2u);
    EXPECT_EQ(farm.plantes[0].grid_pos, farm.plantes[1].grid_pos);
    EXPECT_TRUE(farm.saver.finish());

    // A second screen loads the file in its constructor, which shows that both plants went through
    // the save and not only through memory. It has its own stack and manager, so it shares nothing
    // with the first but the file and the global score.
    states::StateManager again;
    core::SaveManager reread(save_path);
    app::FarmState second(again, reread, *app::_eco_score_ref);
    ASSERT_EQ(second.plantes.size(), 2u);
    EXPECT_EQ(second.plantes[1].grid_pos, (engine::GridPos{5, 5}));
    EXPECT_EQ(second.plantes[1].nom, "Tournesol");
}

// From y = 5, five of the eight steps bring the player to y = 0 and the last three are refused.
// Neither kind of step starts a save.
TEST_F(FarmScreen, WalkingIntoTheEdgeStaysAndSavesNothing) {
    app::FarmState& farm = start();
    for (int i = 0; i < 8; ++i) stack.handle_event(key(gfx::keys::z));
    EXPECT_EQ(farm.player.grid_pos, (engine::GridPos{5, 0}));
    EXPECT_FALSE(fs::exists(save_path));
}

TEST_F(FarmScreen, KeysMoveInGridCoordinatesWhateverTheRotation) {
    app::FarmState& farm = start();
    stack.handle_event(key(gfx::keys::r));
    EXPECT_EQ(farm.iso.rotation, 1);
    // After one turn, d still adds 1 to the grid's x, from (5, 5) to (6, 5). The rotation changes
    // the view, not the meaning of the keys.
    stack.handle_event(key(gfx::keys::d));
    EXPECT_EQ(farm.player.grid_pos, (engine::GridPos{6, 5}));
    stack.handle_event(key(gfx::keys::e));
    // An event of no interest and a key bound to nothing must pass without effect. The checks
    // below would show a move or a second plant.
    stack.handle_event({gfx::EventType::other, 0});
    stack.handle_event(key('x'));
    EXPECT_EQ(farm.player.grid_pos, (engine::GridPos{6, 5}));
    ASSERT_EQ(farm.plantes.size(), 1u);
    EXPECT_EQ(farm.plantes[0].grid_pos, (engine::GridPos{6, 5}));
}

// Only a key's press acts: its repeats while held and its release do nothing, nor does the
// pointer, nor typed text; the modifiers held with a press change nothing either.
TEST_F(FarmScreen, OnlyKeyPressesActWhateverTheModifiers) {
    app::FarmState& farm = start();
    using gfx::EventType;
    // These are keys whose press does something visible: plant, walk, turn and quit. If a repeat
    // or release acted, one of the checks further down would fail.
    for (gfx::Key k : {gfx::keys::e, gfx::keys::z, gfx::keys::r, gfx::keys::escape}) {
        SCOPED_TRACE(k);
        for (const gfx::Event& ignored :
             {gfx::Event{EventType::key_repeat, k}, gfx::Event{EventType::key_release, k},
              gfx::Event{.type = EventType::key_repeat, .key = k, .modifiers = gfx::mods::shift}}) {
            stack.handle_event(ignored);
        }
    }
    // The click falls on a tile and the typed text is the planting key's letter, so each would be
    // tempting to act on.
    for (const gfx::Event& ignored :
         {gfx::Event{.type = EventType::mouse_press, .button = gfx::MouseButton::left, .clicks = 1, .x = 640, .y = 200},
          gfx::Event{.type = EventType::mouse_release, .button = gfx::MouseButton::left, .clicks = 1, .x = 640, .y = 200},
          gfx::Event{.type = EventType::mouse_motion, .x = 10, .y = 10, .dx = 5, .dy = 5},
          gfx::Event{.type = EventType::mouse_wheel, .x = 10, .y = 10, .wheel_y = 1},
          gfx::Event{.type = EventType::text, .text = "e"}}) {
        stack.handle_event(ignored);
    }
    EXPECT_EQ(farm.player.grid_pos, (engine::GridPos{5, 5}));
    EXPECT_EQ(farm.iso.rotation, 0);
    EXPECT_TRUE(farm.plantes.empty());
    EXPECT_FALSE(stack.quit_requested());
    EXPECT_FALSE(fs::exists(dir / "data"));

    // The other half of the rule: a real press acts even with shift, ctrl or a lock key down, so
    // the player moves to (6, 5) and plants there.
    stack.handle_event({.type = EventType::key_press, .key = gfx::keys::d, .modifiers = gfx::mods::shift | gfx::mods::caps_lock});
    stack.handle_event({.type = EventType::key_press, .key = gfx::keys::e, .modifiers = gfx::mods::ctrl | gfx::mods::num_lock});
    EXPECT_EQ(farm.player.grid_pos, (engine::GridPos{6, 5}));
    ASSERT_EQ(farm.plantes.size(), 1u);
    EXPECT_TRUE(farm.saver.finish());
}

struct EcoCase {
    // Kept as text because it is pasted into the JSON unchanged: a 30-digit integer, NaN and
    // Infinity must reach the loader as written.
    const char* score_text;  // as the save file holds it
    gfx::Color tiles;
    double harvest;  // a "Rare" harvest (100 before hooks)
};

class FarmEco : public FarmScreen, public testing::WithParamInterface<EcoCase> {};

// The tiles' red is the score cut to a whole number and held between 50 and 255; the bonus looks
// at the exact score and needs more than 80. So 80 and 80.5 both give red 80, but only 80.5 raises
// the harvest from 100 to 120. NaN ends up at the low end, with red 50 and no bonus.
TEST_P(FarmEco, ScoreTintsTheTilesAndDecidesTheBonus) {
    const EcoCase& c = GetParam();
    // Written before start(), since the screen reads its score while it is constructed.
    write_file(save_path, std::string("{\"score_eco\": ") + c.score_text + ", \"plantes\": []}");
    app::FarmState& farm = start();
    EXPECT_EQ(tile_color_after_draw(farm), c.tiles);

    core::Plante rare({0, 0});
    // All the weight is on the second rarity, so the random draw has one possible result and the
    // harvest can be compared exactly.
    rare.poids_rarete = {0.0, 1.0, 0.0, 0.0, 0.0};
    EXPECT_DOUBLE_EQ(rare.recolter(), c.harvest);
}

INSTANTIATE_TEST_SUITE_P(Scores, FarmEco,
                         testing::Values(EcoCase{"90", {90, 100, 50}, 120.0},
                                         EcoCase{"80", {80, 100, 50}, 100.0},
                                         EcoCase{"80.5", {80, 100, 50}, 120.0},
                                         EcoCase{"12.7", {50, 100, 50}, 100.0},
                                         EcoCase{"-40", {50, 100, 50}, 100.0},
                                         EcoCase{"300", {255, 100, 50}, 120.0},
                                         EcoCase{"1e300", {255, 100, 50}, 120.0},
                                         EcoCase{"123456789012345678901234567890", {255, 100, 50}, 120.0},
                                         EcoCase{"Infinity", {255, 100, 50}, 120.0},
                                         EcoCase{"-Infinity", {50, 100, 50}, 100.0},
                                         EcoCase{"NaN", {50, 100, 50}, 100.0}));

// The number's form has to survive loading and saving: "90" must not come back as "90.0", nor the
// 30-digit integer as a rounded double, nor "-0.0" without its sign.
TEST_F(FarmScreen, LoadedScoreIsWrittenBackInItsOwnKind) {
    for (const std::string score : {"90", "123456789012345678901234567890", "12.7", "NaN", "-0.0"}) {
        SCOPED_TRACE(score);
        write_file(save_path, "{\"score_eco\": " + score + ", \"plantes\": [], \"autre\": 1}");
        states::StateManager own;
        core::SaveManager manager(save_path);
        app::FarmState farm(own, manager, *app::_eco_score_ref);
        farm.handle_event(key(gfx::keys::e));
        EXPECT_TRUE(farm.saver.finish());
        // The text before the score is 19 characters long: a brace, a line break, four spaces, the
        // quoted key of 11, a colon and a space. For "90" the first 21 characters are compared.
        EXPECT_EQ(read_file(save_path).substr(0, 19 + score.size()),
                  "{\n    \"score_eco\": " + score);
        // Keys the farm does not know are dropped when it saves; they are not carried over from
        // the loaded file.
        EXPECT_EQ(read_file(save_path).find("autre"), std::string::npos);
    }
}

TEST_F(FarmScreen, RefusedSaveFileIsLeftUntouched) {
    // One text for each kind of refusal: JSON cut short, a score that is not a number, plants that
    // are not a list, and a top level that is not an object.
    for (const std::string text : {"{\"score_eco\": 100.0,", "{\"score_eco\": \"beaucoup\"}",
                                   "{\"plantes\": 3}", "[]"}) {
        SCOPED_TRACE(text);
        write_file(save_path, text);
        // Comparing the text alone would miss a rewrite with the same bytes; the time stamp
        // catches it.
        const auto stamp = fs::last_write_time(save_path);
        states::StateManager own;
        core::SaveManager manager(save_path);
        try {
            app::FarmState farm(own, manager, *app::_eco_score_ref);
            ADD_FAILURE() << "the file was accepted";
        } catch (const core::LoadError& error) {
            EXPECT_NE(std::string(error.what()).find(save_path.string()), std::string::npos)
                << error.what();
        }
        EXPECT_EQ(read_file(save_path), text);
        EXPECT_EQ(fs::last_write_time(save_path), stamp);
        // The save is still the only entry, so the refusal left no backup or temporary file beside
        // it.
        EXPECT_EQ(std::distance(fs::directory_iterator(save_path.parent_path()), {}), 1);
    }
}

// Escape and the close button both save, then ask the stack to end the program with 0.
TEST_F(FarmScreen, QuitSavesThenEndsWithZero) {
    for (const gfx::Event& quit : {key(gfx::keys::escape), gfx::Event{gfx::EventType::close_request, 0}}) {
        // Removes what the previous round wrote, so each way of quitting has to write the file
        // itself.
        fs::remove_all(dir / "data");
        states::StateManager own;
        core::SaveManager manager(save_path);
        own.push(std::make_unique<app::FarmState>(own, manager, *app::_eco_score_ref));
        testing::internal::CaptureStderr();
        own.handle_event(quit);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        // There is no finish() here, on purpose: the save made on quitting must be complete when
        // handle_event returns, since the program ends next.
        EXPECT_EQ(read_file(save_path), NO_PLANTS);
        EXPECT_TRUE(own.quit_requested());
        EXPECT_EQ(own.exit_status(), 0);
    }
}

// The save's directory cannot be made (its parent is a file), which fails even for root.
TEST_F(FarmScreen, FailedSaveIsSaidTheGameGoesOnAndQuitReportsIt) {
    write_file(dir / "not_a_dir", "x");
    const fs::path unwritable = dir / "not_a_dir" / "historique.json";
    app::FarmState& farm = start(unwritable);

    testing::internal::CaptureStderr();
    stack.handle_event(key(gfx::keys::e));
    EXPECT_FALSE(farm.saver.finish());
    stack.update();  // the next frame says it, once
    stack.update();
    std::string said = testing::internal::GetCapturedStderr();
    // The whole captured text is compared, so a second line from the second update would fail here
    // too.
    EXPECT_EQ(said, "tarvelune: " + unwritable.string() + ": cannot create directory " +
                        unwritable.parent_path().string() + ": Not a directory\n");
    // A failed save does not undo the planting; the plant stays in memory for the next attempt.
    EXPECT_EQ(farm.plantes.size(), 1u);

    testing::internal::CaptureStderr();
    stack.handle_event(key(gfx::keys::d));
    stack.handle_event(key(gfx::keys::e));  // tries again, fails again
    EXPECT_FALSE(farm.saver.finish());
    stack.update();
    said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(farm.plantes.size(), 2u);

    EXPECT_FALSE(stack.quit_requested());

    testing::internal::CaptureStderr();
    // On quitting there is no next frame to report the failure, so the line must be out when
    // handle_event returns. The program still ends, but with status 1.
    stack.handle_event(key(gfx::keys::escape));
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("historique.json"));
    EXPECT_TRUE(stack.quit_requested());
    EXPECT_EQ(stack.exit_status(), 1);
}

// Plants, a cell planted many times over, cells of equal depth and a plant off the grid: the
// farm's picture must be exactly the one a plain item per plant gives.
TEST_F(FarmScreen, DrawsWhatOneItemPerPlantWouldDraw) {
    // Cell (5, 5) comes three times, not in a row, and (3, 4) twice. (3, 4) and (4, 3) both add up
    // to 7, (0, 11) and (11, 0) to 11, so ties in drawing order are covered. (-3, 20) lies outside
    // the grid.
    std::string plants;
    for (const char* cell : {"[5, 5]", "[5, 5]", "[3, 4]", "[4, 3]", "[5, 5]", "[0, 11]", "[11, 0]",
                             "[-3, 20]", "[3, 4]", "[6, 5]"})
        plants += std::string(plants.empty() ? "" : ", ") + "{\"pos\": " + cell + ", \"nom\": \"Tournesol\"}";
    write_file(save_path, "{\"score_eco\": 100.0, \"plantes\": [" + plants + "]}");
    app::FarmState& farm = start();

    for (int rotation = 0; rotation < 4; ++rotation) {
        SCOPED_TRACE(rotation);
        farm.draw(surface);

        // The reference picture is built the plain way: background, one item per tile, one per
        // plant in planting order, then the player. The farm's own renderer draws it, so both
        // pictures share the same view.
        gfx::Surface expected = gfx::Surface::create(app::SCREEN_W, app::SCREEN_H);
        gfx::fill(expected, {30, 30, 30});
        std::vector<engine::DrawItem> items;
        for (int x = 0; x < app::GRID_SIZE; ++x)
            for (int y = 0; y < app::GRID_SIZE; ++y) items.push_back({"tile", x, y, 100});
        for (const core::Plante& p : farm.plantes) items.push_back({"plante", p.grid_pos.x, p.grid_pos.y, &p});
        items.push_back({"player", 5, 5, &farm.player});
        farm.renderer.render(expected, items);

        // Differences are counted and checked once, so a wrong picture gives one failure and not
        // one per pixel.
        int differing = 0;
        for (int y = 0; y < app::SCREEN_H; ++y)
            for (int x = 0; x < app::SCREEN_W; ++x) differing += surface.pixel(x, y) != expected.pixel(x, y);
        EXPECT_EQ(differing, 0);
        stack.handle_event(key(gfx::keys::r));
    }
}

// A frame that would show what the surface already holds is not drawn again; anything that
// changes the picture, or anyone drawing on the surface meanwhile, brings a full redraw.
TEST_F(FarmScreen, RedrawsOnlyWhenThePictureWouldChange) {
    app::FarmState& farm = start();
    // Whether a draw touched the surface is read from its version, which stays the same when the
    // frame is skipped.
    const auto drawn = [&] {
        const auto before = surface.version();
        stack.draw(surface);
        return surface.version() != before;
    };
    EXPECT_TRUE(drawn());
    EXPECT_FALSE(drawn());

    // The square covers x 630 to 649 and y 190 to 209, and so the pixel read below. Getting the
    // tile's colour back proves the farm painted over it.
    gfx::fill_rect(surface, {0, 0, 0}, 630, 190, 20, 20);  // someone else draws over the farm
    EXPECT_TRUE(drawn());
    EXPECT_EQ(surface.pixel(640, 200), (gfx::Color{100, 100, 50}));

    for (gfx::Key k : {gfx::keys::d, gfx::keys::r, gfx::keys::e}) {
        stack.handle_event(key(k));
        EXPECT_TRUE(drawn()) << k;
        EXPECT_FALSE(drawn()) << k;
    }
    // Scroll and score are changed directly, with no event, so the farm has to notice them by
    // comparing state when it draws.
    farm.camera.scroll.x += 10;
    EXPECT_TRUE(drawn());
    app::_eco_score_ref->value = 60.0;
    EXPECT_TRUE(drawn());
    // The view moved 10 pixels to the right, so the point sampled at x = 640 before is now at 650.
    EXPECT_EQ(surface.pixel(650, 200), (gfx::Color{60, 100, 50}));
    // 60.5 is cut to the same red of 60, so the picture would be identical and the draw must be
    // skipped.
    app::_eco_score_ref->value = 60.5;  // the same tiles
    EXPECT_FALSE(drawn());
}

}  // namespace
