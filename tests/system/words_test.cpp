/*
 * Holds the wording of byte counts, and the reading of environment variables, to exact literal
 * strings; the environment test changes one variable of its own process step by step, so its order
 * matters.
 */
#include "tarvelune/system/byte_count.hpp"
#include "tarvelune/system/environment.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(ByteCount, AWholeNumberOfMebibytesIsSaidInThemToo) {
    const struct {
        std::uint64_t bytes;
        std::string words;
    } cases[] = {
        {0, "0 bytes (0 MiB)"},
        {1000, "1000 bytes"},
        {1 << 20, "1048576 bytes (1 MiB)"},
        {256u << 20, "268435456 bytes (256 MiB)"},
        {(256u << 20) + 1, "268435457 bytes"},
        {std::uint64_t(1) << 40, "1099511627776 bytes (1048576 MiB)"},
    };
    for (const auto& [bytes, words] : cases) EXPECT_EQ(sys::bytes_in_words(bytes), words);
}

TEST(ByteCount, MebibytesAreRoundedUpNeverDown) {
    EXPECT_EQ(sys::mebibytes_in_words(0), "0 MiB");
    EXPECT_EQ(sys::mebibytes_in_words(1), "1 MiB");
    EXPECT_EQ(sys::mebibytes_in_words(1 << 20), "1 MiB");
    EXPECT_EQ(sys::mebibytes_in_words((1 << 20) + 1), "2 MiB");
    EXPECT_EQ(sys::mebibytes_in_words(1600000000), "1526 MiB");
    // This count is one byte short of 2 to the 44 MiB and rounds up to it. Adding 1048575 before
    // dividing would wrap past 64 bits and give 0 MiB.
    EXPECT_EQ(sys::mebibytes_in_words(UINT64_MAX), "17592186044416 MiB");
}

TEST(Environment, AnUnsetVariableReadsAsEmpty) {
    ::setenv("TARVELUNE_SYSTEM_TEST", "a value", 1);
    EXPECT_EQ(sys::environment("TARVELUNE_SYSTEM_TEST"), "a value");
    ::setenv("TARVELUNE_SYSTEM_TEST", "", 1);
    // Set but empty reads the same as unset, so a caller cannot tell the two apart.
    EXPECT_EQ(sys::environment("TARVELUNE_SYSTEM_TEST"), "");
    ::unsetenv("TARVELUNE_SYSTEM_TEST");
    EXPECT_EQ(sys::environment("TARVELUNE_SYSTEM_TEST"), "");
}

}  // namespace
