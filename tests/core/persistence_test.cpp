/*
 * Exercises core::SaveManager on real files in a scratch directory, pinning the exact bytes it
 * writes, the mapping it gives back and the full text of its refusals. A typical test writes JSON
 * text or saves a Mapping, loads it over the farm's defaults, then picks values out of the ordered
 * list of key and std::any pairs. What the std::any holds depends on the key: a core::json::Value
 * where no codec is registered, otherwise whatever the codec's decoder returned. Refusals go
 * through load_error, so that a test can compare the whole message, and the failure tests then
 * look at the disk again to show that the save file was not altered.
 */
#include "core/internal/save_manager_access.hpp"
#include "tarvelune/core/persistence.hpp"

#include <any>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tarvelune/core/farming.hpp"
#include "tarvelune/core/plant_codec.hpp"
#include "tests/support/files.hpp"
#include "tests/save_file_examples.hpp"

namespace {

namespace fs = std::filesystem;
using core::Mapping;
using core::Plante;
using core::json::Value;
using support::read_file;
using support::write_file;

using test_examples::NO_PLANTS;
const std::string& ONE_SUNFLOWER = test_examples::ONE_SUNFLOWER_AT_5_5;

// The order matters: loaded mappings list these two keys first and in this order, which lets one
// test take the plants as loaded[1]. The score is a json Value because it has no codec by default,
// while the plants are the PlantList their decoder produces.
Mapping farm_defaults() {
    Mapping defaults;
    defaults.emplace_back("score_eco", Value(100.0));
    defaults.emplace_back("plantes", core::PlantList{});
    return defaults;
}

// Keeps the mapping's order and any repeated key, so comparing the result with a literal list
// checks the order and the absence of duplicates at once.
std::vector<std::string> keys_of(const Mapping& m) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : m) keys.push_back(key);
    return keys;
}

// The reference points into m, so m must outlive its use. A missing key throws std::out_of_range,
// and a key whose codec gave another type, such as "plantes", throws std::bad_any_cast; either one
// fails the test.
const Value& json_at(const Mapping& m, const std::string& key) {
    for (const auto& [k, v] : m)
        if (k == key) return std::any_cast<const Value&>(v);
    throw std::out_of_range(key);
}

// Works on loaded mappings and on the defaults, which hold a PlantList. A mapping built for saving
// with a std::vector<Plante> would throw std::bad_any_cast here.
const core::PlantList& plants_in(const Mapping& m) {
    for (const auto& [k, v] : m)
        if (k == "plantes") return std::any_cast<const core::PlantList&>(v);
    throw std::out_of_range("plantes");
}

// The LoadError's message, or "accepted".
std::string load_error(core::SaveManager& save, const Mapping& defaults = farm_defaults()) {
    // Only LoadError is turned into text. Any other exception, a raw std::bad_alloc for example,
    // leaves this function and fails the test, so a matching message also proves that load threw
    // the right type.
    try {
        save.load(defaults);
    } catch (const core::LoadError& e) {
        return e.what();
    }
    return "accepted";
}

class SaveFile : public testing::Test {
protected:
    // Declaration order is initialization order: path is built from dir and save from path, so
    // these three members cannot be reordered. The "data" directory is not created here, which the
    // tests on a first save and on a missing file depend on.
    support::ScratchDir dir;
    fs::path path = dir / "data/historique.json";
    core::SaveManager save{path};
};

TEST_F(SaveFile, TheFarmIsWrittenByteForByteIntoANewDirectory) {
    // Rarity and growth are changed from their defaults on purpose: the expected text has neither,
    // so a codec that began to store them would break the byte comparison.
    std::vector<Plante> plantes{Plante({5, 5})};
    plantes[0].rarete = "Mythique";  // not stored
    plantes[0].croissance = 3;
    Mapping data;
    data.emplace_back("score_eco", Value(100.0));
    data.emplace_back("plantes", plantes);
    save.save(data);
    EXPECT_EQ(read_file(path), ONE_SUNFLOWER);
    save.save(data);
    EXPECT_EQ(read_file(path), ONE_SUNFLOWER);  // the same data, the same bytes

    // The farm screen hands its list by reference rather than copying it at every planting.
    const std::vector<Plante> none;
    // The std::any now holds a std::reference_wrapper to a const vector instead of a vector, and
    // the encoder has to accept both. The referenced list must stay alive until save returns.
    data[1].second = std::cref(none);
    save.save(data);
    EXPECT_EQ(read_file(path), NO_PLANTS);
    // A single entry in the directory shows that three saves in a row left no temporary or backup
    // file beside the save.
    EXPECT_EQ(support::entries(path.parent_path()), std::vector<std::string>{"historique.json"});
}

TEST_F(SaveFile, NoFileGivesTheDefaultsAndCreatesNothing) {
    const Mapping loaded = save.load(farm_defaults());
    EXPECT_EQ(keys_of(loaded), (std::vector<std::string>{"score_eco", "plantes"}));
    EXPECT_EQ(json_at(loaded, "score_eco"), Value(100.0));
    EXPECT_TRUE(plants_in(loaded).empty());
    // Loading must not prepare the directory either; that is left to the first save.
    EXPECT_FALSE(fs::exists(dir / "data"));
}

TEST_F(SaveFile, FileValuesMergeOverTheDefaultsThenFileOnlyKeysInFileOrder) {
    // In the first case the file's order is zeta, plantes, alpha, score_eco. The result starts
    // with the defaults' order, score_eco then plantes, and appends zeta and alpha as the file has
    // them. A repeated key keeps one place and takes its last value: "b" appears once, and
    // score_eco goes from 1 to 3.
    const struct {
        std::string file;
        std::vector<std::string> keys;
        Value score;
    } cases[] = {
        {R"({"zeta": 1, "plantes": [], "alpha": "x", "score_eco": 42})",
         {"score_eco", "plantes", "zeta", "alpha"}, Value(42)},
        {R"({"plantes": []})", {"score_eco", "plantes"}, Value(100.0)},
        {R"({"score_eco": 7.5})", {"score_eco", "plantes"}, Value(7.5)},
        {R"({})", {"score_eco", "plantes"}, Value(100.0)},
        {R"({"b": 1, "score_eco": 1, "b": 2, "score_eco": 3})", {"score_eco", "plantes", "b"}, Value(3)},
        {R"({"": 1, "plantes": [], "plantesx": 2})", {"score_eco", "plantes", "", "plantesx"}, Value(100.0)},
    };
    for (const auto& c : cases) {
        write_file(path, c.file);
        const Mapping loaded = save.load(farm_defaults());
        EXPECT_EQ(keys_of(loaded), c.keys) << c.file;
        EXPECT_EQ(json_at(loaded, "score_eco"), c.score) << c.file;
        EXPECT_TRUE(plants_in(loaded).empty());
    }
    // The later value replaces the earlier one even when its kind differs, here an array over an
    // integer. With no defaults given, the mapping holds just what the file has.
    write_file(path, R"({"b": 1, "b": [2]})");
    EXPECT_EQ(json_at(save.load({}), "b"), Value(core::json::Array{Value(2)}));  // the last one wins
}

TEST_F(SaveFile, PlantsComeBackWithPositionAndNameOnly) {
    write_file(path, R"({"plantes": [
        {"nom": "Rose tr\u00e9mi\u00e8re", "pos": [3, -2], "rarete": "Mythique", "valeur_base": 900},
        {"pos": [40, 0], "nom": "Tournesol", "croissance": 7},
        {"pos": [2147483647, -2147483648], "nom": ""}
    ]})");
    // A copy, not a reference: the mapping returned by load is a temporary that is gone at the end
    // of this statement.
    const core::PlantList plantes = plants_in(save.load(farm_defaults()));
    ASSERT_EQ(plantes.size(), 3u);
    EXPECT_EQ(plantes[0].grid_pos, (core::GridPos{3, -2}));  // positions are not checked against the grid
    EXPECT_EQ(plantes[0].nom, "Rose tr\xC3\xA9mi\xC3\xA8re");
    // The file says "Mythique" and 900 for this plant, yet the values a new Plante starts with
    // come back. The growth of 7 on the next plant is ignored in the same way.
    EXPECT_EQ(plantes[0].rarete, "Commun");
    EXPECT_EQ(plantes[0].valeur_base, 50.0);
    EXPECT_EQ(plantes[1].grid_pos, (core::GridPos{40, 0}));
    EXPECT_EQ(plantes[1].croissance, 0);
    EXPECT_EQ(plantes[1].poids_rarete, Plante({0, 0}).poids_rarete);
    EXPECT_EQ(plantes[2].grid_pos, (core::GridPos{2147483647, -2147483648}));
    EXPECT_EQ(plantes[2].nom, "");

    // Saving the loaded PlantList itself shows that the encoder takes the type the decoder
    // returns. The raw string below looks for a literal backslash and u00e9: the writer escapes
    // non-ASCII characters, although they are UTF-8 bytes in memory.
    Mapping data;
    data.emplace_back("plantes", plantes);
    save.save(data);
    EXPECT_NE(read_file(path).find(R"("nom": "Rose tr\u00e9mi\u00e8re")"), std::string::npos);
}

TEST_F(SaveFile, NumbersKeepTheirKindThroughALoadAndASave) {
    // Integers keep their digits as written, even beyond 64 bits, and "-0" keeps its sign. A point
    // or an exponent makes a real, which is rewritten from its double value: "12.70" gives 12.7
    // and "1E2" gives 100.0. Reals out of range become Infinity or 0.0 rather than errors, so
    // 1e400 is saved as Infinity.
    const struct {
        std::string in, out;
    } cases[] = {
        {"90", "90"}, {"90.0", "90.0"}, {"12.70", "12.7"}, {"1E2", "100.0"}, {"-0", "-0"}, {"-0.0", "-0.0"},
        {"123456789012345678901234567890", "123456789012345678901234567890"},
        {"1e400", "Infinity"}, {"-1e400", "-Infinity"}, {"NaN", "NaN"}, {"1e-400", "0.0"},
        {"-12", "-12"}, {"18446744073709551616", "18446744073709551616"}, {"-9223372036854775809", "-9223372036854775809"},
        {"-Infinity", "-Infinity"}, {"Infinity", "Infinity"}, {"1e+2", "100.0"}, {"-2.5E-3", "-0.0025"},
    };
    for (const auto& c : cases) {
        // "autre" is unknown to the farm, so it shows that 1.0 and 2 stay a real and an integer
        // under a key without a codec, and that such a key survives the round trip.
        write_file(path, R"({"score_eco": )" + c.in + R"(, "plantes": [], "autre": [1.0, 2]})");
        save.save(save.load(farm_defaults()));
        EXPECT_EQ(read_file(path), "{\n    \"score_eco\": " + c.out +
                                       ",\n    \"plantes\": [],\n    \"autre\": [\n        1.0,\n        2\n    ]\n}")
            << c.in;
    }
}

TEST_F(SaveFile, NumbersRightAgainstBracketsAndCommasAreReadWhole) {
    // No space separates the numbers from what ends them: a comma, a bracket or a brace. A scan
    // that stopped too early or ran one byte too far would change a value or break the syntax.
    write_file(path, R"({"score_eco":-7,"plantes":[{"pos":[3,-4],"nom":"x"},{"nom":"y","pos":[10,2]}],"autre":[1.5e1,[2],{"a":-0.5}]})");
    const Mapping loaded = save.load(farm_defaults());
    // Index 1 is "plantes" although the test reads it by position, because the defaults' keys come
    // first in their own order.
    const auto& plantes = std::any_cast<const core::PlantList&>(loaded[1].second);
    ASSERT_EQ(plantes.size(), 2u);
    EXPECT_EQ(plantes[0].grid_pos, (core::GridPos{3, -4}));
    EXPECT_EQ(plantes[1].grid_pos, (core::GridPos{10, 2}));
    save.save(loaded);
    EXPECT_NE(read_file(path).find("\"score_eco\": -7,"), std::string::npos);
    // 1.5e1 comes back as 15.0, and each level of nesting adds four spaces: elements of "autre"
    // stand at 8 and the contents of its inner array and object at 12.
    EXPECT_NE(read_file(path).find("15.0,\n        [\n            2\n        ],\n        {\n            \"a\": -0.5\n        }"),
              std::string::npos)
        << read_file(path);
}

struct Refused {
    const char* name;
    // A std::string rather than a C string, because one case has a NUL byte in the middle and
    // others are put together at run time.
    std::string text;
    std::string cause;  // after "<path>: "
};

TEST_F(SaveFile, RefusedFilesSayWhyAndAreLeftUntouched) {
    // Columns start at 1 and count characters, not bytes: in "invalid UTF-8" the two-byte é at
    // column 8 puts the bad byte at column 9. In "deep nesting" the object is level 1 and the
    // brackets start at column 7, so the 1000th bracket, which would be level 1001, stands at
    // column 1006. The NUL case passes its length of 10, since the literal would otherwise end at
    // the NUL.
    const Refused cases[] = {
        {"syntax", "{\n    \"score_eco\": 100.0,\n    \"plantes\": [] ]\n}",
         "line 3, column 19: expected ',' or '}'"},
        {"syntax on line 1", "{\"score_eco\" 1}", "line 1, column 14: expected ':'"},
        {"unterminated", "{\"plantes\": [], \"x\": \"abc", "line 1, column 26: unterminated string"},
        {"empty", "", "line 1, column 1: expected a JSON value, found the end of the file"},
        {"bad word", "{\"score_eco\": nan}", "line 1, column 15: expected a JSON value"},
        {"invalid UTF-8", "{\"plantes\": [],\n \"x\": \"\xC3\xA9\xFF\"}", "line 2, column 9: invalid UTF-8"},
        {"UTF-8 cut short", "{\"plantes\": [], \"x\": 1}\xC3", "line 1, column 24: invalid UTF-8"},
        {"surrogate in UTF-8", "{\"x\": \"\xED\xA0\x80\"}", "line 1, column 8: invalid UTF-8"},
        {"lone surrogate escape", "{\"x\": \"ab\\udc00\"}", "line 1, column 7: a \\u escape names a lone UTF-16 surrogate"},
        {"unpaired surrogate escape", "{\"x\": \"\\ud83c!\"}", "line 1, column 8: a \\u escape opens a surrogate pair it does not close"},
        {"control character", "{\"x\": \"a\tb\"}", "line 1, column 9: control character in a string (it must be escaped)"},
        {"NUL byte", std::string("{\"x\": 1}\0{", 10), "line 1, column 9: NUL character"},
        {"array at the top", "[]", "the top level is an array, not an object"},
        {"number at the top", "100.0", "the top level is a real number, not an object"},
        {"trailing content", "{\"plantes\": []}\n{}", "line 2, column 1: trailing content after the top-level value"},
        {"plantes not an array", R"({"plantes": 3})", R"("plantes" is not an array)"},
        {"plantes an object", R"({"plantes": {"pos": [1, 2], "nom": "x"}})", R"("plantes" is not an array)"},
        {"plant not an object", R"({"plantes": [{"pos": [1, 2], "nom": "x"}, [1, 2]]})", R"("plantes"[1] is not an object)"},
        {"plant without pos", R"({"plantes": [{"nom": "x"}]})", R"("plantes"[0] has no "pos")"},
        {"plant without nom", R"({"plantes": [{"pos": [1, 2]}]})", R"("plantes"[0] has no "nom")"},
        {"nom not a string", R"({"plantes": [{"pos": [1, 2], "nom": 3}]})", R"("plantes"[0]: "nom" is not a string)"},
        {"pos with one element", R"({"plantes": [{"pos": [1], "nom": "x"}]})", R"("plantes"[0]: "pos" is not an array of two integers)"},
        {"pos with three elements", R"({"plantes": [{"pos": [1, 2, 3], "nom": "x"}]})", R"("plantes"[0]: "pos" is not an array of two integers)"},
        {"pos of reals", R"({"plantes": [{"pos": [1.0, 2], "nom": "x"}]})", R"("plantes"[0]: "pos" is not an array of two integers)"},
        {"pos not an array", R"({"plantes": [{"pos": "1,2", "nom": "x"}]})", R"("plantes"[0]: "pos" is not an array of two integers)"},
        {"pos beyond int", R"({"plantes": [{"pos": [2147483648, 0], "nom": "x"}]})", R"("plantes"[0]: "pos" holds an integer too large for a grid position)"},
        {"Inf", R"({"score_eco": Inf})", R"(line 1, column 15: "Inf" is not a number (only NaN, Infinity and -Infinity are))"},
        {"-Inf", R"({"score_eco": -Inf})", R"(line 1, column 15: "-Inf" is not a number (only NaN, Infinity and -Infinity are))"},
        {"-NaN", R"({"score_eco": -NaN})", R"(line 1, column 15: "-NaN" is not a number (only NaN, Infinity and -Infinity are))"},
        {"Infinity.5", R"({"score_eco": Infinity.5})", R"(line 1, column 15: "Infinity.5" is not a number (only NaN, Infinity and -Infinity are))"},
        {"Inf with an exponent", R"({"autre": [Infe400]})", R"(line 1, column 12: "Infe400" is not a number (only NaN, Infinity and -Infinity are))"},
        {"-NaN with an exponent", R"({"autre": [1e999, -NaNe999]})", R"(line 1, column 19: "-NaNe999" is not a number (only NaN, Infinity and -Infinity are))"},
        {"deep nesting", "{\"x\": " + std::string(500000, '['), "line 1, column 1006: nested deeper than 1000 levels"},
        {"deep nesting at the top", std::string(500000, '[') + std::string(500000, ']'), "line 1, column 1001: nested deeper than 1000 levels"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(path, c.text);
        // Comparing the content alone would miss a load that rewrote the same bytes; the
        // modification time reveals it.
        const auto stamp = fs::last_write_time(path);
        EXPECT_EQ(load_error(save), path.string() + ": " + c.cause);
        EXPECT_EQ(read_file(path), c.text);
        EXPECT_EQ(fs::last_write_time(path), stamp);
        EXPECT_EQ(support::entries(path.parent_path()), std::vector<std::string>{"historique.json"});
    }
}

// The nesting limit counts the file's own braces and holds under every key, those the farm does
// not know included: a value there may reach 1000 levels with the top object, not one more.
TEST_F(SaveFile, NestingIsBoundedUnderKeysTheFarmDoesNotKnowToo) {
    const auto nested = [](int levels) {
        return R"({"notes": )" + std::string(std::size_t(levels), '[') + std::string(std::size_t(levels), ']') + "}";
    };
    // The object is one level, so 999 arrays reach exactly 1000 and pass. With 1000 arrays the
    // last bracket is one too deep: the brackets start at column 11, so it stands at column 1010.
    write_file(path, nested(core::json::MAX_NESTING - 1));
    EXPECT_EQ(load_error(save), "accepted");
    write_file(path, nested(core::json::MAX_NESTING));
    EXPECT_EQ(load_error(save), path.string() + ": line 1, column 1010: nested deeper than 1000 levels");
}

// Found by fuzzing: long numbers, then one with a leading zero, or a point or an exponent with no
// digit after it. The fault is said where it stands, as for short numbers, not about a number the file does
// not hold.
TEST_F(SaveFile, AFaultInALongNumberIsSaidAsInAShortOne) {
    const auto corpus = [](const char* name) { return read_file(fs::path(TARVELUNE_FUZZ_CORPUS) / name); };
    // 401 digits, too many for a double's range. In the cases below the number starts at column 7
    // and ends at 407, so the point or the "e" stands at 408 and the missing digit is reported at
    // 409, or at 410 after "e+".
    const std::string long_number = "1" + std::string(400, '3');
    // In the first case the 0 of 0111 is a complete number, because JSON allows no digits after a
    // leading zero. The fault is therefore the 1 that follows it, at column 11, where a comma or a
    // bracket was expected.
    const Refused cases[] = {
        {"short numbers", R"({"": [1, 0111]})", "line 1, column 11: expected ',' or ']'"},
        {"a short number and a point", R"({"": [1., 2]})", "line 1, column 9: expected a digit after the decimal point"},
        {"a long number and a point", "{\"\": [" + long_number + "., 2]}",
         "line 1, column 409: expected a digit after the decimal point"},
        {"a short number and an e", R"({"": [1e, 2]})", "line 1, column 9: expected a digit in the exponent"},
        {"a long number and an e", "{\"\": [" + long_number + "e, 2]}", "line 1, column 409: expected a digit in the exponent"},
        {"a long number and an e+", "{\"\": [" + long_number + "e+]}", "line 1, column 410: expected a digit in the exponent"},
        {"minimal", corpus("load-long-leading-zero-minimal.json"), "line 1, column 318: expected ',' or ']'"},
        {"1", corpus("load-long-leading-zero-1.json"), "line 1, column 621: expected ',' or ']'"},
        {"2", corpus("load-long-leading-zero-2.json"), "line 1, column 1059: expected ',' or ']'"},
        // A long number ending in "." comes first there.
        {"3", corpus("load-long-leading-zero-3.json"), "line 1, column 608: expected a digit after the decimal point"},
        {"4", corpus("load-long-leading-zero-4.json"), "line 1, column 546: expected ',' or ']'"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(path, c.text);
        EXPECT_EQ(load_error(save), path.string() + ": " + c.cause);
        EXPECT_EQ(read_file(path), c.text);
        // The same text goes straight to the parser, which must give the same message without the
        // path. This keeps the streamed load and the plain parse in agreement on the position as
        // well as the words.
        try {
            core::json::parse(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const core::json::ParseError& e) {
            EXPECT_EQ(e.what(), c.cause);
        }
    }
}

// Takes the plants' events and builds nothing, but cuts the save file short once it has seen
// `after` plants, as an editor writing over the file in place would.
class CutsTheFileShort final : public core::json::BaseHandler<core::ValueReader> {
public:
    CutsTheFileShort(fs::path path, int after, std::uintmax_t size) : _path(std::move(path)), _after(after), _size(size) {}
    void begin_object() override {
        // The counter is compared before it is raised, so with `after` at 10 the cut comes as the
        // eleventh plant opens, and it comes once. With 99999 it comes as the last of the 100000
        // plants opens.
        if (_seen++ == _after) fs::resize_file(_path, _size);
    }
    // The type must be the one the farm expects under "plantes", even though the list is empty;
    // the test is about the refusal, not the plants.
    std::any finish() override { return core::PlantList{}; }

private:
    fs::path _path;
    int _after;
    std::uintmax_t _size;
    int _seen = 0;
};

// The file is mapped while it loads: what another program cuts off is gone from under the parser.
TEST_F(SaveFile, AFileCutShortWhileItLoadsIsRefusedAndLeftAsItWasMade) {
    core::PlantList plantes;
    // The remainders keep both coordinates between 0 and 11, so positions repeat. Neither saving
    // nor loading objects to several plants on one cell.
    for (int i = 0; i < 100000; ++i) plantes.emplace_back(core::GridPos{i % 12, i / 12 % 12});
    Mapping data;
    data.emplace_back("score_eco", Value(100.0));
    data.emplace_back("plantes", plantes.view());
    core::internal::write_options(save).sync = false;
    save.save(data);
    const std::string whole = read_file(path);
    ASSERT_GT(whole.size(), 10u << 20);  // past the point where the parser gives pages back
    const struct {
        const char* name;
        int after;            // plants read before the cut
        std::uintmax_t size;  // what is left of the file
    } cases[] = {
        {"to nothing", 10, 0},
        {"within a page ahead of the parser", 10, 3 * 4096 + 100},
        {"ahead of the parser, past given-back pages", 90000, 90000 * 112},
        {"behind the parser", 90000, 1 << 20},
        {"after the last plant, its end gone", 99999, whole.size() - 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case left the file cut, so the whole text is put back first.
        write_file(path, whole);
        // A separate manager takes the cutting decoder, which leaves `save` with the ordinary one
        // for the check at the end. The decoder is given as a factory, so a load gets a new
        // handler whose count starts at 0.
        core::SaveManager cut(path);
        cut.register_codec("plantes", core::plant_encoder(),
                           [&] { return std::make_unique<CutsTheFileShort>(path, c.after, c.size); });
        EXPECT_EQ(load_error(cut), path.string() +
                                       ": the file changed while it was read (another program cut it short or wrote to "
                                       "it); nothing was loaded");
        // The file must keep exactly the size the cut gave it. A load that tried to repair it, or
        // wrote the defaults over it, would fail here or in the prefix comparison that follows.
        EXPECT_EQ(fs::file_size(path), c.size);
        EXPECT_EQ(read_file(path), whole.substr(0, c.size));
        EXPECT_EQ(support::entries(path.parent_path()), std::vector<std::string>{"historique.json"});
    }
    write_file(path, whole);  // and a whole file still loads
    EXPECT_EQ(plants_in(save.load(farm_defaults())).size(), plantes.size());
}

// The guard takes faults in the map a load reads only; any other goes where it went before.
TEST(SaveFileDeathTest, AFaultOutsideALoadStillEndsTheProcess) {
    // In this style the child process starts the test program again and runs this test from its
    // top, so the setup below is carried out in the child too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    support::ScratchDir dir;
    const fs::path path = dir / "historique.json";
    write_file(path, NO_PLANTS);
    write_file(dir / "other", std::string(3 * 4096, 'x'));
    // Truncating the mapped file to nothing leaves its third page with no data behind it, so
    // reading it raises SIGBUS. The volatile pointer keeps the read from being optimized away. The
    // empty pattern accepts any error output: what counts is that the process dies. A guard that
    // swallowed the fault would let the statement finish and fail the test.
    EXPECT_DEATH(
        {
            core::SaveManager(path).load({});  // a load first, so that the guard is in place
            const int fd = ::open((dir / "other").c_str(), O_RDWR);
            const auto* mapped = static_cast<const volatile char*>(::mmap(nullptr, 3 * 4096, PROT_READ, MAP_PRIVATE, fd, 0));
            if (::ftruncate(fd, 0) == 0) std::fprintf(stderr, "%c", mapped[2 * 4096]);
        },
        "");
}

// None of these is read: a FIFO would block the game, a device never ends, a huge file would
// take all memory. Each is refused at once, and left as it was.
TEST_F(SaveFile, WhatIsNotAPlainFileOfASaneSizeIsRefusedUntouched) {
    // Growing an empty file sets its size without writing data, so on a file system with sparse
    // files even the 40 GB case takes almost no disk space.
    const auto sparse = [](const fs::path& p, std::uint64_t size) {
        write_file(p, "");
        fs::resize_file(p, size);
    };
    // The links are refused for what they point to, a character device, so the check follows them.
    // The limit is 256 × 1048576 = 268435456 bytes, and the last case exceeds it by one.
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::string cause;
    } cases[] = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "cannot read: it is a FIFO, not a regular file"},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         "cannot read: it is a character device, not a regular file"},
        {"a link to /dev/urandom", [](const fs::path& p) { fs::create_symlink("/dev/urandom", p); },
         "cannot read: it is a character device, not a regular file"},
        {"a directory", [](const fs::path& p) { fs::create_directories(p / "inside"); },
         "cannot read: it is a directory, not a regular file"},
        {"a sparse file of 40 GB", [&](const fs::path& p) { sparse(p, 40'000'000'000); },
         "cannot read: the file is too large: 40000000000 bytes, more than the limit of 268435456 bytes (256 MiB)"},
        {"one byte over the limit", [&](const fs::path& p) { sparse(p, core::MAX_SAVE_FILE_SIZE + 1); },
         "cannot read: the file is too large: 268435457 bytes, more than the limit of 268435456 bytes (256 MiB)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The path may still be a FIFO, a link or a directory from the previous case, so the whole
        // directory is removed and made again.
        fs::remove_all(dir / "data");
        fs::create_directories(dir / "data");
        c.make(path);
        // symlink_status does not follow links, so a link that was replaced by a plain file would
        // show up below. is_regular_file does follow them, and the size is asked for regular files
        // alone, as file_size is an error on a directory.
        const auto kind = fs::symlink_status(path).type();
        const auto size = fs::is_regular_file(path) ? fs::file_size(path) : 0;
        EXPECT_EQ(load_error(save), path.string() + ": " + c.cause);
        EXPECT_EQ(fs::symlink_status(path).type(), kind);
        if (fs::is_regular_file(path)) {
            EXPECT_EQ(fs::file_size(path), size);
        }
        EXPECT_EQ(support::entries(dir / "data"), std::vector<std::string>{"historique.json"});
    }
}

TEST_F(SaveFile, TheSizeLimitIsInclusive) {
    write_file(path, NO_PLANTS);
    // The same manager is used for both loads, so the limit has to be looked up at load time. A
    // file of exactly the limit passes, and one byte less in the limit refuses it.
    save.max_file_size = NO_PLANTS.size();
    EXPECT_EQ(load_error(save), "accepted");
    save.max_file_size = NO_PLANTS.size() - 1;
    EXPECT_EQ(load_error(save), path.string() + ": cannot read: the file is too large: " +
                                    std::to_string(NO_PLANTS.size()) + " bytes, more than the limit of " +
                                    std::to_string(NO_PLANTS.size() - 1) + " bytes");
}

// A real allocation failure needs a real huge farm; a decoder that runs out stands for it.
TEST_F(SaveFile, RunningOutOfMemoryWhileLoadingIsSaidAsSuch) {
    // The encoder is not used here. The decoder's std::bad_alloc must come out of load as a
    // LoadError naming the file, since load_error catches nothing else.
    save.register_codec(
        "plantes", [](const std::any&) { return Value(0); },
        [](const Value&) -> std::any { throw std::bad_alloc(); });
    write_file(path, NO_PLANTS);
    EXPECT_EQ(load_error(save), path.string() + ": not enough memory to load it");
    EXPECT_EQ(read_file(path), NO_PLANTS);
}

TEST_F(SaveFile, AFileWithoutReadPermissionIsRefused) {
    if (support::running_as_root()) GTEST_SKIP() << "root reads files whatever their permissions";
    write_file(path, NO_PLANTS);
    fs::permissions(path, fs::perms::none);
    EXPECT_EQ(load_error(save), path.string() + ": cannot read: Permission denied");
}

TEST_F(SaveFile, CodecsAreReplacedAndTheirRefusalsNamed) {
    // A codec that stores a double as text, then a second one for the same key.
    save.register_codec(
        "score_eco", [](const std::any& v) { return Value(std::to_string(std::any_cast<double>(v))); },
        [](const Value& v) -> std::any { return std::stod(v.as_string()); });
    // Doubling on the way out and halving on the way in makes the active codec visible: 21.0 is
    // stored as the real 42.0, where the first codec would have stored a string.
    save.register_codec(
        "score_eco", [](const std::any& v) { return Value(std::any_cast<double>(v) * 2); },
        [](const Value& v) -> std::any {
            // The codec writes the message without a path; load puts the path in front and
            // rethrows it as a LoadError, which the last check of this test compares.
            if (!v.is_real()) throw std::invalid_argument("\"score_eco\" is not a real number");
            return v.as_real() / 2;
        });
    Mapping data;
    data.emplace_back("score_eco", 21.0);
    save.save(data);
    EXPECT_EQ(read_file(path), "{\n    \"score_eco\": 42.0\n}");
    // With no defaults the file's single key is entry 0, and it holds the decoder's plain double,
    // not a json Value.
    EXPECT_EQ(std::any_cast<double>(save.load({})[0].second), 21.0);

    // The plants' own codec can be replaced too.
    save.register_codec(
        "plantes", [](const std::any& v) { return Value(static_cast<long long>(std::any_cast<const std::vector<Plante>&>(v).size())); },
        [](const Value& v) -> std::any {
            core::PlantList plants;
            // An integer Value gives its digits as text, hence the std::stoi. The file stores just
            // the number of plants, so 3 gives three new plants at (1, 1).
            for (int i = std::stoi(v.integer_text()); i > 0; --i) plants.emplace_back(core::GridPos{1, 1});
            return plants;
        });
    data.clear();
    data.emplace_back("plantes", std::vector<Plante>(3, Plante({0, 0})));
    save.save(data);
    EXPECT_EQ(read_file(path), "{\n    \"plantes\": 3\n}");
    EXPECT_EQ(plants_in(save.load(farm_defaults())).size(), 3u);
    write_file(path, R"({"": 5, "plantes": 2})");  // an empty key is a key like any other
    const Mapping loaded = save.load(farm_defaults());
    EXPECT_EQ(json_at(loaded, ""), Value(5));
    EXPECT_EQ(plants_in(loaded).size(), 2u);

    write_file(path, R"({"score_eco": "beaucoup"})");
    EXPECT_EQ(load_error(save, {}), path.string() + ": \"score_eco\" is not a real number");
}

TEST_F(SaveFile, ValuesThatCannotBeSavedLeaveTheFileAlone) {
    std::vector<Plante> bad_name{Plante({0, 0})};
    bad_name[0].nom = "\xFF";
    // The first three cases fail on the type of the value, and those messages name the key. The
    // last has the right type but a name that is not UTF-8, and its message gives the byte and its
    // offset in the string instead.
    const struct {
        const char* key;
        std::any value;
        std::string cause;
    } cases[] = {
        {"plantes", Value(3), R"(cannot save "plantes": expected a list of plants (std::vector<core::Plante>))"},
        {"plantes", 3, R"(cannot save "plantes": expected a list of plants (std::vector<core::Plante>))"},
        {"score_eco", 100.0, R"(cannot save "score_eco": a key without a codec takes a core::json::Value)"},
        {"plantes", bad_name, "cannot save: a string is not valid UTF-8 (byte 0xff at offset 0)"},
    };
    write_file(path, NO_PLANTS);
    for (const auto& c : cases) {
        Mapping data;
        data.emplace_back(c.key, c.value);
        try {
            save.save(data);
            ADD_FAILURE() << "saved";
        } catch (const core::SaveError& e) {
            EXPECT_EQ(e.what(), path.string() + ": " + c.cause);
        }
        // The file is written once, before the loop, so this also confirms that the next case
        // starts from the same content. The directory check shows that a failed save leaves no
        // partial file behind.
        EXPECT_EQ(read_file(path), NO_PLANTS);
        EXPECT_EQ(support::entries(path.parent_path()), std::vector<std::string>{"historique.json"});
    }
}

TEST_F(SaveFile, TheDefaultPathIsUnderTheWorkingDirectory) {
    const fs::path before = fs::current_path();
    // The working directory belongs to the whole process, so it must be restored before other
    // tests run. The check on filepath is an EXPECT, which does not return early on a mismatch and
    // so does not skip the restoring call.
    fs::current_path(dir.path());
    core::SaveManager fresh;
    // The default path is kept relative, so the save below lands under whatever directory is
    // current when it runs.
    EXPECT_EQ(fresh.filepath, fs::path("data/historique.json"));
    Mapping data;
    data.emplace_back("plantes", std::vector<Plante>{});
    fresh.save(data);
    fs::current_path(before);
    EXPECT_EQ(read_file(dir / "data/historique.json"), "{\n    \"plantes\": []\n}");
}

}  // namespace
