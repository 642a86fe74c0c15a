// Saving and loading farms of 1,000 to 100,000 plants. "Text" cases stay in memory; "Save"
// writes the real file through the atomic writer (with or without fsync); "Load" reads the file
// back through SaveManager::load. Freeing what was loaded is left out of the load's time.
#include <any>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "tarvelune/core/farming.hpp"
#include "tarvelune/core/json_reader.hpp"
#include "tarvelune/core/json_writer.hpp"
#include "tarvelune/core/persistence.hpp"
#include "tarvelune/core/plant_codec.hpp"

namespace {

namespace fs = std::filesystem;

std::vector<core::Plante> farm(std::int64_t count) {
    std::vector<core::Plante> plantes;
    plantes.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) plantes.emplace_back(core::GridPos{static_cast<int>(i % 12), static_cast<int>(i / 12 % 12)});
    return plantes;
}

core::Mapping farm_data(const std::vector<core::Plante>& plantes) {
    core::Mapping data;
    data.emplace_back("score_eco", core::json::Value(100.0));
    data.emplace_back("plantes", std::cref(plantes));
    return data;
}

core::Mapping defaults() {
    core::Mapping d;
    d.emplace_back("score_eco", core::json::Value(100.0));
    d.emplace_back("plantes", std::vector<core::Plante>{});
    return d;
}

class ScratchFile {
public:
    ScratchFile() {
        std::string pattern = (fs::temp_directory_path() / "tarvelune_bench_XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) _dir = pattern;
    }
    ~ScratchFile() { fs::remove_all(_dir); }
    fs::path path() const { return _dir / "data" / "historique.json"; }

private:
    fs::path _dir;
};

// The text save() writes, made in memory: plants written straight from the list.
void BM_SaveText(benchmark::State& state) {
    const auto plantes = farm(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text;
        text.reserve(bytes);
        text += "{\n    \"score_eco\": 100.0,\n    \"plantes\": ";
        core::write_plantes(plantes, 1, text);
        text += "\n}";
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}

// The same text by way of the plant codec's values, as a replaced codec would go.
void BM_SaveTextThroughValues(benchmark::State& state) {
    const auto plantes = farm(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        core::json::Object payload;
        payload.push_back({"score_eco", core::json::Value(100.0)});
        payload.push_back({"plantes", core::encode_plantes(std::cref(plantes))});
        std::string text;
        text.reserve(bytes);
        core::json::write(core::json::Value(std::move(payload)), text);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}

void save_bench(benchmark::State& state, bool sync) {
    const auto plantes = farm(state.range(0));
    const ScratchFile file;
    core::SaveManager save(file.path());
    save.write_options.sync = sync;
    const core::Mapping data = farm_data(plantes);
    for (auto _ : state) save.save(data);
    state.SetBytesProcessed(static_cast<std::int64_t>(fs::file_size(file.path())) * state.iterations());
}

void BM_SaveWithoutFsync(benchmark::State& state) { save_bench(state, false); }
void BM_SaveWithFsync(benchmark::State& state) { save_bench(state, true); }

// Reading plants by way of values (a tree, then the codec's decoder), for comparison with BM_Load.
void BM_LoadTextThroughValues(benchmark::State& state) {
    const auto plantes = farm(state.range(0));
    std::string text;
    core::json::write(core::encode_plantes(std::cref(plantes)), text);
    for (auto _ : state) {
        std::any decoded = core::decode_plantes(core::json::parse(text));
        benchmark::DoNotOptimize(&decoded);
        state.PauseTiming();
        decoded.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}

void BM_Load(benchmark::State& state) {
    const auto plantes = farm(state.range(0));
    const ScratchFile file;
    core::SaveManager save(file.path());
    save.write_options.sync = false;
    save.save(farm_data(plantes));
    const core::Mapping d = defaults();
    for (auto _ : state) {
        core::Mapping loaded = save.load(d);
        benchmark::DoNotOptimize(loaded.data());
        state.PauseTiming();  // the farm keeps what it loaded; freeing it is not part of a load
        loaded.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(fs::file_size(file.path())) * state.iterations());
}

void sizes(benchmark::internal::Benchmark* b) { b->Arg(1000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond); }

BENCHMARK(BM_SaveText)->Apply(sizes);
BENCHMARK(BM_SaveTextThroughValues)->Apply(sizes);
BENCHMARK(BM_SaveWithoutFsync)->Apply(sizes);
BENCHMARK(BM_SaveWithFsync)->Apply(sizes);
BENCHMARK(BM_Load)->Apply(sizes);
BENCHMARK(BM_LoadTextThroughValues)->Apply(sizes);

}  // namespace
