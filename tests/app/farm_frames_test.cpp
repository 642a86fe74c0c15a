// The farm as it is played, frame after frame: random scrolls (every direction, steps that do
// not divide a tile, the farm out of sight and back), turns, plantings, walks and score changes.
// Every frame the farm draws, moved or whole, must be byte for byte the frame a whole redraw of
// the same state gives, in both pixel layouts the window may have; and so must the display that
// is sent only the areas the farm says it changed.
#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "app/eco.hpp"
#include "app/farm_state.hpp"
#include "app/main.hpp"
#include "graphics/internal/sdl_access.hpp"
#include "tarvelune/core/persistence.hpp"
#include "tarvelune/graphics/platform.hpp"
#include "tarvelune/graphics/surface.hpp"
#include "tarvelune/states/state_manager.hpp"
#include "tests/support/surface_pixels.hpp"

namespace {

namespace fs = std::filesystem;

class GameRegistration : public testing::Environment {
public:
    void SetUp() override { app::register_game(); }
};
const auto* const registration = testing::AddGlobalTestEnvironment(new GameRegistration);

// One farm screen on its own stack, saving into its own folder.
struct Farm {
    explicit Farm(const fs::path& dir) : save(dir / "data" / "historique.json") {
        stack.push(std::make_unique<app::FarmState>(stack, save, *app::_eco_score_ref));
    }
    ~Farm() { screen().saver.finish(); }
    app::FarmState& screen() { return static_cast<app::FarmState&>(*stack.current()); }

    core::SaveManager save;
    states::StateManager stack;
};

// What a display shows when only the changed areas are sent to it: those areas of the surface
// are copied to `screen`, or the whole surface when the changes are not known.
void present(gfx::Surface& surface, gfx::Surface& screen) {
    const SDL_Surface* from = gfx::internal::sdl_surface(surface);
    SDL_Surface* to = gfx::internal::sdl_surface(screen);
    const std::size_t bytes = from->format->BytesPerPixel;
    const auto copy = [&](gfx::Rect area) {
        area = gfx::intersection(area, surface.bounds());
        for (int row = area.y; row < area.y + area.h; ++row)
            std::memcpy(static_cast<char*>(to->pixels) + row * to->pitch + area.x * bytes,
                        static_cast<const char*>(from->pixels) + row * from->pitch + area.x * bytes, area.w * bytes);
    };
    if (surface.changes_known()) {
        for (const gfx::Rect area : surface.changed_areas()) copy(area);
    } else {
        copy(surface.bounds());
    }
    surface.changes_shown();
}

class FarmFrames : public testing::TestWithParam<gfx::PixelLayout> {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("farm_frames_test_" + std::to_string(testing::UnitTest::GetInstance()->random_seed()) + "_" +
               std::to_string(int(GetParam())));
        fs::remove_all(dir);
        app::_eco_score_ref->value = 100.0;
        gfx::set_held_key_query([this](gfx::Key k) { return held.count(k) > 0; });
    }
    void TearDown() override {
        gfx::set_held_key_query({});
        app::_eco_score_ref->value = 100.0;
        fs::remove_all(dir);
    }

    fs::path dir;
    std::set<gfx::Key> held;
};

TEST_P(FarmFrames, EveryFrameIsWhatAWholeRedrawOfItsStateDraws) {
    Farm played(dir / "played");
    Farm whole(dir / "whole");  // its surface is drawn on by someone else before every frame
    gfx::Surface shown = gfx::Surface::create(app::SCREEN_W, app::SCREEN_H, GetParam());
    gfx::Surface redrawn = gfx::Surface::create(app::SCREEN_W, app::SCREEN_H, GetParam());
    gfx::Surface screen = gfx::Surface::create(app::SCREEN_W, app::SCREEN_H, GetParam());

    constexpr std::array<gfx::Key, 4> ARROWS{gfx::keys::left, gfx::keys::right, gfx::keys::up, gfx::keys::down};
    constexpr std::array<gfx::Key, 7> KEYS{gfx::keys::r, gfx::keys::e, gfx::keys::z, gfx::keys::q,
                                           gfx::keys::s, gfx::keys::d, gfx::keys::e};
    constexpr std::array<int, 8> SPEEDS{10, 1, 3, 7, 13, 31, 64, 700};
    constexpr std::array<double, 5> SCORES{100.0, 90.0, 60.0, 12.7, 250.0};
    std::mt19937 random(20261218);
    const auto chance = [&](int percent) { return int(random() % 100) < percent; };

    int moved = 0;
    int changed = 0;  // frames that drew only a walk's or a planting's cells
    constexpr int FRAMES = 1500;
    for (int frame = 0; frame < FRAMES; ++frame) {
        // Mostly scrolling, as a player holds the arrows; now and then anything else.
        if (chance(25)) {
            held.clear();
            for (const gfx::Key arrow : ARROWS)
                if (chance(40)) held.insert(arrow);
        }
        if (chance(8)) {
            const int speed = SPEEDS[random() % SPEEDS.size()];
            played.screen().camera.speed = whole.screen().camera.speed = speed;
        }
        if (chance(2)) {  // far out of sight, then back near the farm
            const gfx::ScreenPos away{chance(50) ? 5000.0 : -3000.0, chance(50) ? 4000.0 : -2500.0};
            played.screen().camera.scroll = whole.screen().camera.scroll = away;
        }
        if (chance(2)) played.screen().camera.scroll = whole.screen().camera.scroll = {640, 180};
        if (chance(6)) {
            const gfx::Event press{gfx::EventType::key_press, KEYS[random() % KEYS.size()]};
            played.stack.handle_event(press);
            whole.stack.handle_event(press);
        }
        if (chance(3)) app::_eco_score_ref->value = SCORES[random() % SCORES.size()];

        played.stack.update();
        whole.stack.update();
        played.stack.draw(shown);
        redrawn.mark_drawn();  // whatever it held is no longer the farm's own picture
        whole.stack.draw(redrawn);
        ASSERT_EQ(whole.screen().renderer.last_frame(), engine::FrameWork::whole);
        moved += played.screen().renderer.last_frame() == engine::FrameWork::moved;
        changed += played.screen().renderer.last_frame() == engine::FrameWork::changed;

        present(shown, screen);
        const auto where = [&] {
            return "frame " + std::to_string(frame) + ", scroll (" + std::to_string(played.screen().camera.scroll.x) +
                   ", " + std::to_string(played.screen().camera.scroll.y) + "), rotation " +
                   std::to_string(played.screen().iso.rotation);
        };
        ASSERT_EQ(support::first_differing_row(shown, redrawn), -1) << "drawn, " << where();
        ASSERT_EQ(support::first_differing_row(screen, redrawn), -1) << "shown, " << where();
    }
    // The sequence is mostly scrolls: most frames must have been moved, not redrawn.
    EXPECT_GT(moved, FRAMES / 2);
    // Walks and plantings while the view stands still draw only their cells.
    EXPECT_GT(changed, 5);
}

INSTANTIATE_TEST_SUITE_P(Layouts, FarmFrames, testing::Values(gfx::PixelLayout::rgb888, gfx::PixelLayout::rgb565),
                         [](const testing::TestParamInfo<gfx::PixelLayout>& info) {
                             return info.param == gfx::PixelLayout::rgb888 ? std::string("rgb888")
                                                                           : std::string("rgb565");
                         });

}  // namespace
