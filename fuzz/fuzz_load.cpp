// Whatever the loader accepts must save, load again to the same values and save again to the
// same bytes; whatever it refuses, it refuses with a LoadError (anything else escaping aborts).
#include <any>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <stdlib.h>

#include "tarvelune/core/farming.hpp"
#include "core/internal/save_manager_access.hpp"
#include "tarvelune/core/persistence.hpp"
#include "tarvelune/core/plant_codec.hpp"

namespace {

namespace fs = std::filesystem;
using core::Mapping;

// Aborting, rather than returning an error, is what makes the fuzzer stop and keep the input that
// led here.
[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

// The directory is made on the first call and shared by every later run in the process, so each
// run overwrites the files of the one before.
const fs::path& scratch() {
    static const fs::path dir = [] {
        std::string pattern = (fs::temp_directory_path() / "tarvelune_fuzz_XXXXXX").string();
        // mkdtemp replaces the six X's in place, so the path may only be built from the pattern
        // after this call.
        if (::mkdtemp(pattern.data()) == nullptr) broken("no scratch directory");
        return fs::path(pattern);
    }();
    return dir;
}

// A file that cannot be opened reads as an empty string, with no error.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

Mapping defaults() {
    Mapping d;
    d.emplace_back("score_eco", core::json::Value(100.0));
    d.emplace_back("plantes", core::PlantList{});
    return d;
}

// Order counts: the same two plants listed the other way round are a difference.
bool same_plants(const core::PlantList& a, const core::PlantList& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i].grid_pos == b[i].grid_pos) || a[i].nom != b[i].nom) return false;
    return true;
}

// Keys must match position by position. An entry that holds neither a PlantList nor a json::Value
// counts as different, even from its own copy.
bool same(const Mapping& a, const Mapping& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].first != b[i].first) return false;
        // The pointer form of any_cast gives null on another type instead of throwing, so the
        // entry's type can be probed.
        const auto* pa = std::any_cast<core::PlantList>(&a[i].second);
        const auto* pb = std::any_cast<core::PlantList>(&b[i].second);
        if (pa != nullptr || pb != nullptr) {
            if (pa == nullptr || pb == nullptr || !same_plants(*pa, *pb)) return false;
            continue;
        }
        const auto* va = std::any_cast<core::json::Value>(&a[i].second);
        const auto* vb = std::any_cast<core::json::Value>(&b[i].second);
        if (va == nullptr || vb == nullptr || !(*va == *vb)) return false;
    }
    return true;
}

// The load's values, or its refusal's message (the path cut off).
struct Loaded {
    bool ok = false;
    Mapping values;
    std::string error;
};

// Only LoadError becomes a result; any other exception passes through to the fuzzer and ends the
// run.
Loaded load(core::SaveManager& manager) {
    Loaded result;
    try {
        result.values = manager.load(defaults());
        result.ok = true;
    } catch (const core::LoadError& e) {
        // This relies on the message starting with the path: with a 30-character path, the text
        // from index 30 on is kept.
        result.error = std::string(e.what()).substr(manager.filepath.string().size());
    }
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The inner scope closes the stream, so the bytes are on file before the manager loads them.
    const fs::path input = scratch() / "input.json";
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    core::SaveManager manager(input);
    const Loaded first = load(manager);
    if (!first.ok) return 0;

    core::SaveManager output(scratch() / "out" / "historique.json");
    core::internal::write_options(output).sync = false;
    try {
        output.save(first.values);
    } catch (const core::SaveError&) {
        broken("a loaded file does not save");
    }
    // Read before the second save, which writes to the same path.
    const std::string saved = read_file(output.filepath);

    const Loaded again = load(output);
    if (!again.ok) broken("a saved file does not load");
    if (!same(first.values, again.values)) broken("a saved file loads to other values");
    output.save(again.values);
    // Comparing bytes also catches changes that same() does not look at, such as plant fields
    // other than grid_pos and nom.
    if (read_file(output.filepath) != saved) broken("saving what was loaded gives other bytes");
    return 0;
}
