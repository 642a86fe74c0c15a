// Where the pointer is, with no display: none before the graphics layer starts, and a test's own
// answer while it gives one.
#include "tarvelune/graphics/pointer.hpp"

#include <gtest/gtest.h>

namespace {

TEST(PointerPosition, NoneWithoutAWindowAndTheTestsOwnWhileItGivesOne) {
    EXPECT_EQ(gfx::pointer_position(), std::nullopt);
    gfx::set_pointer_query([] { return std::optional(gfx::PointerPosition{12, 34}); });
    EXPECT_EQ(gfx::pointer_position(), (gfx::PointerPosition{12, 34}));
    gfx::set_pointer_query([] { return std::optional<gfx::PointerPosition>(); });
    EXPECT_EQ(gfx::pointer_position(), std::nullopt);
    gfx::set_pointer_query(nullptr);
    EXPECT_EQ(gfx::pointer_position(), std::nullopt);
}

}  // namespace
