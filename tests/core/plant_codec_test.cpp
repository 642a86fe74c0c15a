#include "tarvelune/core/plant_codec.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tarvelune/core/json_reader.hpp"
#include "tarvelune/core/json_writer.hpp"

namespace {

using core::Plante;

// The save manager reads and writes plants directly; the codec's two functions say what that
// must give. Each case is a "plantes" value, read both ways.
const char* const PLANT_VALUES[] = {
    R"([])",
    R"([{"pos": [5, 5], "nom": "Tournesol"}])",
    R"([{"nom": "a", "pos": [1, 2]}, {"pos": [3, 4, 5, [6]], "nom": "b", "x": {"pos": [0]}}])",
    R"([{"pos": [1, 2], "nom": "a", "pos": [7, 8], "nom": "\u00e9"}])",  // the last member wins
    R"([{"pos": "x", "nom": "a", "pos": [1, 2]}])",
    R"([{"pos": [1, 2], "nom": "a", "pos": [1]}])",
    R"([{"pos": [-2147483648, 2147483647], "nom": ""}])",
    R"([{"pos": [2147483648, 0], "nom": "a"}])",
    R"([{"pos": [1, 99999999999999999999], "nom": "a"}])",
    R"([{"pos": [1.0, 2], "nom": "a"}])",
    R"([{"pos": [1, null], "nom": "a"}])",
    R"([{"pos": [[1], 2], "nom": "a"}])",
    R"([{"pos": [1, {}], "nom": "a"}])",
    R"([{"pos": {"0": 1, "1": 2}, "nom": "a"}])",
    R"([{"pos": [1, 2]}])",
    R"([{"nom": "a"}])",
    R"([{"pos": [1, 2], "nom": ["a"]}])",
    R"([{"pos": [1, 2], "nom": {"a": 1}}])",
    R"([{"pos": [1, 2], "nom": null}])",
    R"([{"pos": [1, 2], "nom": "a"}, 3, {"nom": "b"}])",  // the first refusal is the one reported
    R"([{"nom": "b"}, [1, 2]])",
    R"([[{"pos": [1, 2], "nom": "a"}]])",
    R"([{"pos": [1, 2], "nom": 3.5e400}])",
    R"(3)",
    R"("plantes")",
    R"(null)",
    R"({"pos": [1, 2], "nom": "a"})",
};

struct Outcome {
    std::vector<Plante> plants;
    std::string error;
};

void expect_same(const Outcome& a, const Outcome& b, const std::string& value) {
    EXPECT_EQ(a.error, b.error) << value;
    ASSERT_EQ(a.plants.size(), b.plants.size()) << value;
    for (std::size_t i = 0; i < a.plants.size(); ++i) {
        EXPECT_EQ(a.plants[i].grid_pos, b.plants[i].grid_pos) << value;
        EXPECT_EQ(a.plants[i].nom, b.plants[i].nom) << value;
    }
}

TEST(PlantCodec, ReadingAsTheTextGoesDecodesLikeTheCodec) {
    for (const std::string value : PLANT_VALUES) {
        const std::string text = R"({"plantes": )" + value + R"(, "after": [1, {"plantes": 2}]})";
        Outcome generic;
        try {
            generic.plants = std::any_cast<std::vector<Plante>>(
                core::decode_plantes(*core::json::parse(text).find("plantes")));
        } catch (const std::invalid_argument& e) {
            generic.error = e.what();
        }

        core::PlantReader reader;
        const core::json::Value tree = core::json::parse(text, "plantes", &reader);
        EXPECT_TRUE(reader.seen());
        EXPECT_TRUE(tree.find("plantes")->is_null());  // the tree keeps only a place for it
        EXPECT_EQ(*tree.find("after"), core::json::parse(R"([1, {"plantes": 2}])"));
        Outcome direct;
        try {
            direct.plants = reader.take();
        } catch (const std::invalid_argument& e) {
            direct.error = e.what();
        }
        expect_same(generic, direct, value);
    }
}

TEST(PlantCodec, ARepeatedMemberIsReadFromItsLastValue) {
    core::PlantReader reader;
    core::json::parse(R"({"plantes": 3, "plantes": [{"pos": [1, 2], "nom": "a"}]})", "plantes", &reader);
    const std::vector<Plante> plants = reader.take();
    ASSERT_EQ(plants.size(), 1u);
    EXPECT_EQ(plants[0].grid_pos, (core::GridPos{1, 2}));
}

TEST(PlantCodec, WritingDirectlyGivesTheCodecsText) {
    std::vector<Plante> plants;
    for (int i = 0; i < 4; ++i) plants.emplace_back(core::GridPos{i - 2, 1000000 * i});
    plants[1].nom = "\xC3\xA9t\xC3\xA9 \"7\"\n";
    plants[2].nom = "";
    plants[3].nom = "\xF0\x9F\x8C\xBB";
    for (const auto& list : {std::vector<Plante>{}, plants}) {
        for (int level : {0, 1, 3}) {
            std::string generic;
            core::json::write(core::encode_plantes(std::cref(list)), generic, level);
            std::string direct;
            core::write_plantes(list, level, direct);
            EXPECT_EQ(direct, generic) << level;
        }
    }
    plants[0].nom.assign(1, static_cast<char>(0xFF));  // not UTF-8
    std::string ignored;
    EXPECT_THROW(core::write_plantes(plants, 1, ignored), std::invalid_argument);
}

}  // namespace
