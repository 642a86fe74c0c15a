// The pieces under the layer data: base64 as Tiled writes it, CSV, and unpacking that never
// gives more than one byte past what the layer can hold, however much the data would unpack to.
#include "maps/internal/base64.hpp"
#include "maps/internal/decompress.hpp"
#include "maps/internal/layer_data.hpp"
#include "maps/internal/refusal.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/map_files.hpp"

namespace {

using maps::internal::Refusal;

// Padding may be left out and white space may fall anywhere, even inside a group of four:
// "TW\r\nFu\tTWE=" reads as TWFu then TWE=, giving Man and Ma. The expected bytes that begin with
// zeros are built with an explicit length of 5, since a plain literal would end at its first zero.
TEST(Base64, DecodesPaddedShortAndSpacedText) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TWE", "Ma"},
        {"TQ==", "M"},
        {"TQ", "M"},
        {"\n   TW\r\nFu\tTWE=  \n", "ManMa"},
        {"AAAA//8=", std::string("\0\0\0\xff\xff", 5)},
        {"+/+/", "\xfb\xff\xbf"},
    };
    for (const auto& [text, bytes] : cases) EXPECT_EQ(maps::internal::decode_base64(text), bytes) << text;
}

TEST(Base64, RefusesWhatIsNotBase64) {
    // A lone fifth symbol, as in TWFuT, carries only 6 bits, so it cannot make a byte. TWFu is a
    // full group and takes no padding, while TQ takes two signs or none, so three are refused.
    const std::pair<std::string, std::string> cases[] = {
        {"TW*u", "holds '*'"},
        {"TWFu\x01", "holds byte 0x01"},
        {"TWFuT", "ends in the middle of a byte"},
        {"TW=u", "goes on after its padding"},
        {"TWFu=", "wrong padding"},
        {"TQ===", "wrong padding"},
        {"-_", "holds '-'"},  // the URL alphabet is not Tiled's
    };
    for (const auto& [text, says] : cases) {
        try {
            maps::internal::decode_base64(text);
            ADD_FAILURE() << text << " decoded";
        } catch (const Refusal& refusal) {
            EXPECT_NE(std::string(refusal.what()).find(says), std::string::npos) << text << ": " << refusal.what();
        }
    }
}

TEST(Csv, TakesSpacesNewlinesAndATrailingComma) {
    using Words = std::vector<std::uint32_t>;
    // 4294967295 is the largest 32-bit word, so the numbers must be read as unsigned.
    EXPECT_EQ(maps::internal::read_csv("\n1,2,3,\n4 , 5,\t4294967295\n", 6), (Words{1, 2, 3, 4, 5, 4294967295u}));
    EXPECT_EQ(maps::internal::read_csv("7,", 1), (Words{7}));
    // "1,2 3" holds the three numbers asked for and is still refused: a space may surround a comma
    // but not replace it.
    for (const char* bad : {"1,,2", "1,2 3", "-1,2", "1,2,+3", "1;2", ",1,2"})
        EXPECT_THROW(maps::internal::read_csv(bad, 3), Refusal) << bad;
}

// 16 MiB of zeros pack into some 16 KiB; a layer of 4 cells takes 16 bytes: what comes back is
// 17 bytes, enough to say "too long"; the rest is never unpacked.
TEST(Decompress, StopsOneBytePastWhatTheLayerHolds) {
    const std::string zeros(16 << 20, '\0');
    for (const std::string& compression : {std::string("zlib"), std::string("gzip"), std::string("zstd")}) {
        SCOPED_TRACE(compression);
        const std::string packed = compression == "zlib"   ? support::zlib_bytes(zeros)
                                   : compression == "gzip" ? support::gzip_bytes(zeros)
                                                           : support::zstd_bytes(zeros);
        EXPECT_EQ(maps::internal::decompress(compression, packed, 16).size(), 17u);
        const std::string exact = compression == "zlib"   ? support::zlib_bytes(zeros.substr(0, 16))
                                  : compression == "gzip" ? support::gzip_bytes(zeros.substr(0, 16))
                                                          : support::zstd_bytes(zeros.substr(0, 16));
        EXPECT_EQ(maps::internal::decompress(compression, exact, 16), zeros.substr(0, 16));
        // The limit is a ceiling, not a promise: 16 bytes come back under a limit of 20, unpadded,
        // so a caller must compare the size itself.
        EXPECT_EQ(maps::internal::decompress(compression, exact, 20), zeros.substr(0, 16)) << "short: what there is";
        // In zlib and gzip the last four bytes are a trailer after the packed data, so this cut
        // can leave all 16 bytes readable; having enough output is no proof that the stream is
        // whole.
        EXPECT_THROW(maps::internal::decompress(compression, exact.substr(0, exact.size() - 2), 16), Refusal);
        EXPECT_THROW(maps::internal::decompress(compression, "", 16), Refusal);
    }
    EXPECT_THROW(maps::internal::decompress("lz4", "", 16), Refusal);
}

// Bits 31, 30 and 29 become the three flips in that order, bit 28 is dropped, and the low 28 bits
// are the gid. 0xF0000000 keeps its flips with gid 0, so it does not equal a default Cell.
TEST(Cells, TakeTheirGidAndFlipsFromTheTopBits) {
    using engine::Cell;
    const std::pair<std::uint32_t, Cell> cases[] = {
        {0, {}},
        {5, {5}},
        {0x80000005u, {5, true, false, false}},
        {0x40000005u, {5, false, true, false}},
        {0x20000005u, {5, false, false, true}},
        {0x10000005u, {5}},  // a hexagonal map's turn: nothing here
        {0xFFFFFFFFu, {0x0FFFFFFFu, true, true, true}},
        {0xF0000000u, {0, true, true, true}},
    };
    for (const auto& [word, cell] : cases) EXPECT_EQ(maps::internal::cell_of(word), cell) << std::hex << word;
}

}  // namespace
