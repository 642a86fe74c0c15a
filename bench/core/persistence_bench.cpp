// Saving and loading farms of 1,000 to 1,000,000 plants, through SaveManager and BackgroundSaver
// on real files (fsync on, as in the game, unless the name says otherwise).
//  - SaveMainThread: what an E press costs the frame loop: one plant added, the mapping built and
//    handed to the saver. The save itself is waited for outside the timing.
//  - SaveInBackground: the saver's own time for that save, from hand-over to the file renamed:
//    only the new plant is formatted, the others' text is kept.
//  - FirstSave: the first save of a freshly loaded farm, every plant formatted (no fsync).
//  - Load: SaveManager::load of the farm's file, as at start-up: the memory of the farm loaded is
//    given back to the system between runs, so each builds its farm in fresh memory.
//  - ReadEvents: json::internal::read_file of the same file into a handler that does nothing:
//    the reader's own share of Load, without the plants built.
//  - LoadIgnoringPlants: Load with a "plantes" codec that takes its events and builds nothing:
//    the loader's share of Load between the reader and the plant codec.
//  - BuildPlants: the plants of that file built into a PlantList as the loader builds them, with
//    no text at all, in fresh memory too: the farm's own share of Load.
//  - RapidJsonSax: the RapidJSON SAX reader with a handler that does nothing, on the same file,
//    read through its own FileReadStream: what Load is measured against.
// core_fresh_process measures the same in fresh processes, as at start-up.
#include <any>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include "baselines.hpp"
#include "tarvelune/core/background_saver.hpp"
#include "tarvelune/core/farming.hpp"
#include "core/internal/json_input.hpp"
#include "tarvelune/core/json_reader.hpp"
#include "core/internal/save_manager_access.hpp"
#include "tarvelune/core/persistence.hpp"
#include "tarvelune/core/plant_codec.hpp"

namespace {

namespace fs = std::filesystem;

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

core::PlantList farm(std::int64_t count) {
    core::PlantList plantes;
    for (std::int64_t i = 0; i < count; ++i)
        plantes.emplace_back(core::GridPos{static_cast<int>(i % 12), static_cast<int>(i / 12 % 12)});
    return plantes;
}

core::Mapping farm_data(const core::PlantList& plantes) {
    core::Mapping data;
    data.emplace_back("score_eco", core::json::Value(100.0));
    data.emplace_back("plantes", plantes.view());
    return data;
}

core::Mapping defaults() {
    core::Mapping d;
    d.emplace_back("score_eco", core::json::Value(100.0));
    d.emplace_back("plantes", core::PlantList{});
    return d;
}

// A farm of `count` plants already saved once, as after the first planting of a session.
struct SavedFarm {
    explicit SavedFarm(std::int64_t count) : plantes(farm(count)), save(file.path()) { save.save(farm_data(plantes)); }
    ScratchFile file;
    core::PlantList plantes;
    core::SaveManager save;
};

void BM_SaveMainThread(benchmark::State& state) {
    SavedFarm farm(state.range(0));
    core::BackgroundSaver saver(farm.save);
    for (auto _ : state) {
        farm.plantes.emplace_back(core::GridPos{5, 5});
        saver.save(farm_data(farm.plantes));
        state.PauseTiming();
        saver.wait();
        state.ResumeTiming();
    }
}

void BM_SaveInBackground(benchmark::State& state) {
    SavedFarm farm(state.range(0));
    core::BackgroundSaver saver(farm.save);
    for (auto _ : state) {
        state.PauseTiming();
        farm.plantes.emplace_back(core::GridPos{5, 5});
        core::Mapping data = farm_data(farm.plantes);
        state.ResumeTiming();
        saver.save(std::move(data));
        saver.wait();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(fs::file_size(farm.file.path())) * state.iterations());
}

void BM_FirstSave(benchmark::State& state) {
    const ScratchFile file;
    const core::PlantList plantes = farm(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        core::SaveManager save(file.path());  // a fresh manager keeps no text yet
        core::internal::write_options(save).sync = false;
        state.ResumeTiming();
        save.save(farm_data(plantes));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(fs::file_size(file.path())) * state.iterations());
}

void BM_Load(benchmark::State& state) {
    const SavedFarm farm(state.range(0));
    core::SaveManager save(farm.file.path());
    const core::Mapping d = defaults();
    for (auto _ : state) {
        core::Mapping loaded = save.load(d);
        benchmark::DoNotOptimize(loaded.data());
        state.PauseTiming();  // the farm keeps what it loaded; freeing it is not part of a load
        loaded.clear();
        ::malloc_trim(0);  // the next load gets its memory from the system, as the game's does
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(fs::file_size(farm.file.path())) * state.iterations());
}

using NoEvents = Deaf<core::json::Handler>;

void BM_ReadEvents(benchmark::State& state) {
    const SavedFarm farm(state.range(0));
    for (auto _ : state) {
        const int fd = ::open(farm.file.path().c_str(), O_RDONLY | O_CLOEXEC);
        NoEvents nothing;
        const bool ok = fd >= 0 && reads(fd, nothing);
        if (fd >= 0) ::close(fd);
        if (!ok) state.SkipWithError("the farm's file does not read in one pass");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(fs::file_size(farm.file.path())) * state.iterations());
}

class IgnoredPlants final : public Deaf<core::ValueReader> {
public:
    std::any finish() override { return core::PlantList{}; }
};

void BM_LoadIgnoringPlants(benchmark::State& state) {
    const SavedFarm farm(state.range(0));
    core::SaveManager save(farm.file.path());
    save.register_codec("plantes", core::plant_encoder(), [] { return std::make_unique<IgnoredPlants>(); });
    const core::Mapping d = defaults();
    for (auto _ : state) {
        core::Mapping loaded = save.load(d);
        benchmark::DoNotOptimize(loaded.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(fs::file_size(farm.file.path())) * state.iterations());
}

void BM_BuildPlants(benchmark::State& state) {
    std::string_view read = "Tournesol";
    benchmark::DoNotOptimize(read);  // a name as the reader hands it over, unknown to the compiler
    for (auto _ : state) {
        core::PlantList plantes;
        for (std::int64_t i = 0; i < state.range(0); ++i) {
            std::string nom(read);
            plantes.emplace_back_then([&](core::Plante& p) { p.nom = std::move(nom); },
                                      core::GridPos{static_cast<int>(i % 12), static_cast<int>(i / 12 % 12)});
        }
        benchmark::DoNotOptimize(plantes.size());
        state.PauseTiming();  // as in Load, freeing the farm is not counted
        plantes = core::PlantList{};
        ::malloc_trim(0);
        state.ResumeTiming();
    }
}

void BM_RapidJsonSax(benchmark::State& state) {
    const SavedFarm farm(state.range(0));
    for (auto _ : state)
        if (!read_with_rapidjson(farm.file.path())) state.SkipWithError("the farm's file does not parse");
    state.SetBytesProcessed(static_cast<std::int64_t>(fs::file_size(farm.file.path())) * state.iterations());
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(20000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_SaveMainThread)->Apply(sizes)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_SaveInBackground)->Apply(sizes)->Iterations(50);
BENCHMARK(BM_FirstSave)->Apply(sizes);
BENCHMARK(BM_Load)->Apply(sizes);
BENCHMARK(BM_ReadEvents)->Apply(sizes);
BENCHMARK(BM_LoadIgnoringPlants)->Apply(sizes);
BENCHMARK(BM_BuildPlants)->Apply(sizes);
BENCHMARK(BM_RapidJsonSax)->Apply(sizes);

}  // namespace
