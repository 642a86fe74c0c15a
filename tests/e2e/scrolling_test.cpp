// Holding an arrow key pans the whole view, ten pixels a frame, for as long as it is held.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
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

class Scrolling : public RunningGame, public testing::WithParamInterface<Arrow> {
protected:
    // The dot's extent along the arrow's axis, read from one line of pixels through its centre:
    // a whole window takes too long to read back to follow the scroll frame by frame.
    std::optional<Box> dot_on_axis() {
        const Point start = farm::anchor(farm::START);
        const bool across = GetParam().direction.x != 0;
        const Image line = across ? x11->capture(window, 0, start.y, farm::WIDTH, 1)
                                  : x11->capture(window, start.x, 0, 1, farm::HEIGHT);
        auto box = line.find(farm::PLAYER);
        if (box && across) box->min.y = box->max.y = start.y;
        if (box && !across) box->min.x = box->max.x = start.x;
        return box;
    }

    // Waits until the dot has stayed put over many frames.
    void wait_until_settled() {
        std::optional<Box> last = dot_on_axis();
        int same = 0;
        const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
        while (same < 10 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const std::optional<Box> now = dot_on_axis();
            same = now == last ? same + 1 : 0;
            last = now;
        }
    }
};

// The key is let go once the view has moved a fair way, rather than after a set time, so a slow
// machine and a fast one test the same thing; how many frames that took is not assumed.
TEST_P(Scrolling, HoldingAnArrowPansTheViewByWholeStepsOfTen) {
    const Arrow& arrow = GetParam();
    const auto before = find(farm::PLAYER);
    ASSERT_TRUE(before);
    const auto before_on_axis = dot_on_axis();
    ASSERT_TRUE(before_on_axis);
    {
        HeldKey held(arrow.key);
        ASSERT_TRUE(wait_until(
            [&] {
                const auto now = dot_on_axis();
                if (!now) return false;
                return std::abs(now->min.x - before_on_axis->min.x) + std::abs(now->min.y - before_on_axis->min.y) >= 50;
            },
            "the view to move"));
    }
    wait_until_settled();
    const auto after = find(farm::PLAYER);
    ASSERT_TRUE(after) << "the dot has left the window";
    const Point moved{after->min.x - before->min.x, after->min.y - before->min.y};
    EXPECT_EQ(moved.x % 10, 0) << moved;
    EXPECT_EQ(moved.y % 10, 0) << moved;
    EXPECT_EQ(moved.x * arrow.direction.y, 0) << "moved across the arrow's axis: " << moved;
    EXPECT_EQ(moved.y * arrow.direction.x, 0) << "moved across the arrow's axis: " << moved;
    EXPECT_GT(moved.x * arrow.direction.x + moved.y * arrow.direction.y, 0) << "wrong way: " << moved;
    EXPECT_EQ(after->width(), before->width());
    EXPECT_EQ(after->height(), before->height());

    // The ground went with the dot: the start tile's inside and its bottom vertex moved alike.
    const Image frame = screen();
    const Point centre{640 + moved.x, 356 + moved.y};
    const Point bottom{640 + moved.x, 372 + moved.y};
    EXPECT_EQ(frame.at(centre.x, centre.y), farm::DEFAULT_TILE) << "inside the start tile, at " << centre;
    EXPECT_EQ(frame.at(bottom.x, bottom.y), farm::OUTLINE) << "the start tile's bottom vertex, at " << bottom;
}

// The view scrolled two ways, then let be: the whole window is the first picture moved by the
// dot's shift, with the background where nothing was. The game moves its last picture and sends
// only what changed to the X server, so a part it failed to draw or to send shows here.
class ScrolledPicture : public RunningGame {};

TEST_F(ScrolledPicture, IsTheFirstPictureMoved) {
    const Image first = screen();
    const auto before = first.find(farm::PLAYER);
    ASSERT_TRUE(before);
    for (const char* arrow : {"Right", "Up", "Left"}) {
        const auto start = find(farm::PLAYER);
        ASSERT_TRUE(start);
        HeldKey held(arrow);
        ASSERT_TRUE(wait_until(
            [&] {
                const auto now = find(farm::PLAYER);
                return now && std::abs(now->min.x - start->min.x) + std::abs(now->min.y - start->min.y) >= 30;
            },
            std::string("the view to move with ") + arrow));
    }
    // Settled: the same picture over several frames.
    Image last = screen();
    ASSERT_TRUE(wait_until(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            Image now = screen();
            const bool same = now == last;
            last = std::move(now);
            return same;
        },
        "the view to settle"));
    const auto after = last.find(farm::PLAYER);
    ASSERT_TRUE(after);
    const Point moved{after->min.x - before->min.x, after->min.y - before->min.y};
    int wrong = 0;
    for (int y = 0; y < farm::HEIGHT; ++y)
        for (int x = 0; x < farm::WIDTH; ++x) {
            const int sx = x - moved.x;
            const int sy = y - moved.y;
            const bool kept = sx >= 0 && sx < farm::WIDTH && sy >= 0 && sy < farm::HEIGHT;
            wrong += last.at(x, y) != (kept ? first.at(sx, sy) : farm::BACKGROUND);
        }
    EXPECT_EQ(wrong, 0) << "moved by " << moved;
}

INSTANTIATE_TEST_SUITE_P(Arrows, Scrolling,
                         testing::Values(Arrow{"Left", {1, 0}}, Arrow{"Right", {-1, 0}}, Arrow{"Up", {0, 1}},
                                         Arrow{"Down", {0, -1}}),
                         [](const auto& info) { return std::string(info.param.key); });

}  // namespace
}  // namespace e2e
