// Holding an arrow key pans the whole view, ten pixels a frame, for as long as it is held.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>

#include "tests/e2e/game_test.hpp"
#include "tests/e2e/keyboard.hpp"

namespace e2e {
namespace {

struct Arrow {
    const char* key;
    Point direction;  ///< which way the drawn map moves

    friend void PrintTo(const Arrow& c, std::ostream* out) { *out << c.key; }
};

class Scrolling : public GameTest, public testing::WithParamInterface<Arrow> {
protected:
    void SetUp() override {
        GameTest::SetUp();
        if (IsSkipped()) return;
        start();
        ASSERT_TRUE(wait_for_first_frame());
    }

    // Waits until the dot has stayed put for a while: long enough to span many frames.
    std::optional<Box> settled_dot() {
        std::optional<Box> last = find(farm::PLAYER);
        int same = 0;
        const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
        while (same < 10 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            const std::optional<Box> now = find(farm::PLAYER);
            same = now == last ? same + 1 : 0;
            last = now;
        }
        return last;
    }
};

// The key is let go once the view has moved a fair way, rather than after a set time, so a slow
// machine and a fast one test the same thing; how many frames that took is not assumed.
TEST_P(Scrolling, HoldingAnArrowPansTheViewByWholeStepsOfTen) {
    const Arrow& arrow = GetParam();
    const auto before = find(farm::PLAYER);
    ASSERT_TRUE(before);
    {
        HeldKey held(arrow.key);
        ASSERT_TRUE(wait_until(
            [&] {
                const auto now = find(farm::PLAYER);
                if (!now) return false;
                return std::abs(now->min.x - before->min.x) + std::abs(now->min.y - before->min.y) >= 50;
            },
            "the view to move"));
    }
    const auto after = settled_dot();
    ASSERT_TRUE(after) << "the dot has left the window";
    const Point moved{after->min.x - before->min.x, after->min.y - before->min.y};
    EXPECT_EQ(moved.x % 10, 0) << moved;
    EXPECT_EQ(moved.y % 10, 0) << moved;
    EXPECT_EQ(moved.x * arrow.direction.y, 0) << "moved across the arrow's axis: " << moved;
    EXPECT_EQ(moved.y * arrow.direction.x, 0) << "moved across the arrow's axis: " << moved;
    EXPECT_GT(moved.x * arrow.direction.x + moved.y * arrow.direction.y, 0) << "wrong way: " << moved;
    EXPECT_EQ(after->width(), before->width());
    EXPECT_EQ(after->height(), before->height());

    // The ground went with the dot: the map's top vertex is where the same offset puts it.
    const Image frame = screen();
    const Point top{farm::START_SCROLL.x + moved.x, farm::START_SCROLL.y + moved.y};
    ASSERT_TRUE(top.x >= 0 && top.x < farm::WIDTH && top.y >= 0 && top.y + 16 < farm::HEIGHT) << top;
    EXPECT_EQ(frame.at(top.x, top.y), farm::OUTLINE) << "map's top vertex at " << top;
    EXPECT_EQ(frame.at(top.x, top.y + 16), farm::DEFAULT_TILE) << "inside tile (0, 0)";
}

INSTANTIATE_TEST_SUITE_P(Arrows, Scrolling,
                         testing::Values(Arrow{"Left", {1, 0}}, Arrow{"Right", {-1, 0}}, Arrow{"Up", {0, 1}},
                                         Arrow{"Down", {0, -1}}),
                         [](const auto& info) { return std::string(info.param.key); });

}  // namespace
}  // namespace e2e
