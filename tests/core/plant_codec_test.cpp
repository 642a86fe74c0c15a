#include "tarvelune/core/plant_codec.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tarvelune/core/json_reader.hpp"
#include "tarvelune/core/json_writer.hpp"
#include "tarvelune/core/persistence.hpp"
#include "tests/support/files.hpp"

namespace {

using core::Plante;

struct Plant {
    int x, y;
    std::string nom;
};

// An empty error means the load must succeed and give exactly these plants; otherwise the plants
// are not looked at.
struct Decoded {
    // Pasted as raw text after the key, so a value may also carry a second "plantes" member, as
    // the last two cases do.
    const char* value;          // the "plantes" value in the file
    std::vector<Plant> plants;  // what it decodes to, or
    std::string error;          // the refusal, after "<path>: "
};

const std::string BAD_POS = ": \"pos\" is not an array of two integers";
const std::string TOO_LARGE = ": \"pos\" holds an integer too large for a grid position";

const Decoded CASES[] = {
    {R"([])", {}, ""},
    {R"([{"pos": [5, 5], "nom": "Tournesol"}])", {{5, 5, "Tournesol"}}, ""},
    {R"([{"nom": "a", "pos": [1, 2]}, {"pos": [3, 4], "nom": "b", "x": {"pos": [0]}}])", {{1, 2, "a"}, {3, 4, "b"}}, ""},
    {R"([{"pos": [1, 2], "nom": "a", "pos": [7, 8], "nom": "\u00e9"}])", {{7, 8, "\xC3\xA9"}}, ""},  // the last member wins
    {R"([{"pos": "x", "nom": "a", "pos": [1, 2]}])", {{1, 2, "a"}}, ""},
    {R"([{"pos": [-2147483648, 2147483647], "nom": ""}])", {{-2147483647 - 1, 2147483647, ""}}, ""},
    {R"([{"pos": [1, 2], "nom": "a", "pos": [1]}])", {}, "\"plantes\"[0]" + BAD_POS},
    // A third element would be lost at the next save, so it is refused rather than dropped.
    {R"([{"pos": [1, 2], "nom": "a"}, {"pos": [1, 2, 3], "nom": "b"}])", {}, "\"plantes\"[1]" + BAD_POS},
    {R"([{"pos": [3, 4, 5, [6]], "nom": "b"}])", {}, "\"plantes\"[0]" + BAD_POS},
    {R"([{"pos": [1, 2, null], "nom": "a"}])", {}, "\"plantes\"[0]" + BAD_POS},
    {R"([{"pos": [2147483648, 0, 0], "nom": "a"}])", {}, "\"plantes\"[0]" + BAD_POS},
    {R"([{"pos": [1, 2], "nom": "a", "pos": [1, 2, 3]}])", {}, "\"plantes\"[0]" + BAD_POS},
    {R"([{"pos": [1, 2, 3], "nom": "a", "pos": [4, 5]}])", {{4, 5, "a"}}, ""},
    {R"([{"pos": [2147483648, 0], "nom": "a"}])", {}, "\"plantes\"[0]" + TOO_LARGE},
    {R"([{"pos": [1, 99999999999999999999], "nom": "a"}])", {}, "\"plantes\"[0]" + TOO_LARGE},
    {R"([{"pos": [1.0, 2], "nom": "a"}])", {}, "\"plantes\"[0]" + BAD_POS},
    {R"([{"pos": [1, null], "nom": "a"}])", {}, "\"plantes\"[0]" + BAD_POS},
    {R"([{"pos": [[1], 2], "nom": "a"}])", {}, "\"plantes\"[0]" + BAD_POS},
    {R"([{"pos": [1, {}], "nom": "a"}])", {}, "\"plantes\"[0]" + BAD_POS},
    {R"([{"pos": {"0": 1, "1": 2}, "nom": "a"}])", {}, "\"plantes\"[0]" + BAD_POS},
    {R"([{"pos": [1, 2]}])", {}, R"("plantes"[0] has no "nom")"},
    {R"([{"nom": "a"}])", {}, R"("plantes"[0] has no "pos")"},
    {R"([{"pos": [1, 2], "nom": ["a"]}])", {}, R"("plantes"[0]: "nom" is not a string)"},
    {R"([{"pos": [1, 2], "nom": {"a": 1}}])", {}, R"("plantes"[0]: "nom" is not a string)"},
    {R"([{"pos": [1, 2], "nom": null}])", {}, R"("plantes"[0]: "nom" is not a string)"},
    {R"([{"pos": [1, 2], "nom": 3.5e400}])", {}, R"("plantes"[0]: "nom" is not a string)"},
    {R"([{"pos": [1, 2], "nom": "a"}, 3, {"nom": "b"}])", {}, R"("plantes"[1] is not an object)"},  // the first refusal
    {R"([{"nom": "b"}, [1, 2]])", {}, R"("plantes"[0] has no "pos")"},
    {R"([[{"pos": [1, 2], "nom": "a"}]])", {}, R"("plantes"[0] is not an object)"},
    {R"(3)", {}, R"("plantes" is not an array)"},
    {R"("plantes")", {}, R"("plantes" is not an array)"},
    {R"(null)", {}, R"("plantes" is not an array)"},
    {R"({"pos": [1, 2], "nom": "a"})", {}, R"("plantes" is not an array)"},
    {R"(3, "plantes": [{"pos": [1, 2], "nom": "a"}])", {{1, 2, "a"}}, ""},  // a repeated key: its last value
    {R"([{"nom": "x"}], "plantes": [])", {}, ""},
};

// Each case is read twice: in one pass as the file is streamed, and, with a number in the file
// beyond the parser's range, from the whole text, which is the careful way a refused file is
// read. Both must decode alike, and the other members must come through untouched.
TEST(PlantCodec, DecodesOrRefusesTheFirstFaultInTextOrder) {
    support::ScratchDir dir;
    const auto path = dir / "historique.json";
    core::SaveManager save(path);
    for (const Decoded& c : CASES) {
        for (const std::string big : {"1", "1e999"}) {
            SCOPED_TRACE(std::string(c.value) + " with " + big);
            // For the value [] and the number 1 the file reads {"plantes": [], "after": [1,
            // {"plantes": 2}]}. The inner "plantes" must stay plain data, since only the outer one
            // holds plants.
            support::write_file(path, std::string(R"({"plantes": )") + c.value + R"(, "after": [)" + big + R"(, {"plantes": 2}]})");
            core::Mapping loaded;
            std::string error;
            try {
                loaded = save.load({});
            } catch (const core::LoadError& e) {
                // Drops the path and the ": " after it, which is the 2, so the table needs no
                // scratch path.
                error = std::string(e.what()).substr(path.string().size() + 2);
            }
            EXPECT_EQ(error, c.error);
            if (!error.empty()) continue;
            // Two members even when the text repeats "plantes": the repeats make one entry, still
            // ahead of "after".
            ASSERT_EQ(loaded.size(), 2u);
            const auto& plants = std::any_cast<const core::PlantList&>(loaded[0].second);
            ASSERT_EQ(plants.size(), c.plants.size());
            for (std::size_t i = 0; i < plants.size(); ++i) {
                EXPECT_EQ(plants[i].grid_pos, (core::GridPos{c.plants[i].x, c.plants[i].y}));
                EXPECT_EQ(plants[i].nom, c.plants[i].nom);
                EXPECT_EQ(plants[i].rarete, "Commun");
            }
            EXPECT_EQ(std::any_cast<const core::json::Value&>(loaded[1].second),
                      core::json::parse("[" + big + R"(, {"plantes": 2}])"));
        }
    }
}

// Takes the encoder by reference so that what it keeps carries over to the caller's next call. The
// pieces are views, so they are copied into one string before the writer goes.
std::string encoded(core::Encoder& encode, const std::any& plants, int level) {
    core::json::Writer out(level);
    encode(plants, out);
    std::string text;
    for (const std::string_view piece : out.take()) text += piece;
    return text;
}

// The text a list's encoder keeps from save to save must be what formatting the plants afresh
// gives, as the list grows, at whatever level it stands, and not be taken for another list's.
TEST(PlantCodec, KeptTextIsTheTextOfTheWholeListAsItGrows) {
    std::vector<Plante> plants;
    core::PlantList list;
    core::Encoder kept = core::plant_encoder();
    // Adds the same plant to the plain vector and to the list, so the two always describe the same
    // plants.
    const auto add = [&](int x, int y, std::string nom) {
        plants.emplace_back(core::GridPos{x, y}).nom = nom;
        list.push_back(plants.back());
    };
    // The fresh encoder has nothing kept, so its text is the reference for the long-lived one.
    const auto expect_same = [&](int level) {
        core::Encoder fresh = core::plant_encoder();
        EXPECT_EQ(encoded(kept, list.view(), level), encoded(fresh, std::cref(plants), level)) << level;
    };
    expect_same(1);
    add(-2, 0, "Tournesol");
    expect_same(1);
    add(5, 1000000, "\xC3\xA9t\xC3\xA9 \"7\"\n");
    add(3, 3, "");
    add(0, 0, "\xF0\x9F\x8C\xBB");
    // Three plants have joined since the last call, so the kept text must grow by several at once.
    expect_same(1);
    expect_same(3);  // kept at another level: formatted again
    // Positions run from (0, 0) to (3, 833), and the list then holds 10004 plants.
    for (int i = 0; i < 10000; ++i) add(i % 12, i / 12, "Tournesol");  // past one pass's worth
    expect_same(3);
    add(1, 1, "Rose");
    expect_same(3);

    // Encoded at level 3, the level of the kept text, so a change of level cannot be what gets
    // this list formatted afresh.
    core::PlantList other;
    for (int i = 0; i < 3; ++i) other.push_back(Plante({9, 9}));
    core::Encoder fresh = core::plant_encoder();
    EXPECT_EQ(encoded(kept, std::cref(other), 3),
              encoded(fresh, std::vector<Plante>(3, Plante({9, 9})), 3));
}

TEST(PlantCodec, ANameThatIsNotUtf8IsRefusedAndNothingIsKept) {
    core::PlantList list;
    list.emplace_back(core::GridPos{1, 2});
    core::Encoder encode = core::plant_encoder();
    // Taken while the list holds one plant; it must still stand for that one after the second is
    // pushed.
    const core::PlantView first = list.view();
    const std::string one = encoded(encode, first, 1);
    Plante bad({0, 0});
    // The byte 0xFF never occurs in UTF-8.
    bad.nom.assign(1, static_cast<char>(0xFF));
    list.push_back(bad);
    EXPECT_THROW(encoded(encode, list.view(), 1), core::json::UnwritableValue);
    // Comes after the refusal on purpose: leftovers of the refused plant would show here.
    EXPECT_EQ(encoded(encode, first, 1), one);
    EXPECT_THROW(encoded(encode, 3, 1), std::invalid_argument);
    EXPECT_EQ(encoded(encode, core::PlantView(), 1), "[]");
}

}  // namespace
