// The largest save file the loader accepts (MAX_SAVE_FILE_SIZE): the biggest farm that fits
// under it, saved once, then loaded back. Shows the limit is one this machine can load, and
// at what cost; peak memory is the process's VmHWM after the runs.
#include <any>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "tarvelune/core/farming.hpp"
#include "core/internal/save_manager_access.hpp"
#include "tarvelune/core/persistence.hpp"
#include "tarvelune/core/plant_codec.hpp"

namespace {

namespace fs = std::filesystem;

// The resident peak of this process so far, in MiB, from the kernel's own count.
double peak_mib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024;
    return 0;
}

void BM_LoadAtTheSizeLimit(benchmark::State& state) {
    std::string pattern = (fs::temp_directory_path() / "tarvelune_bench_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        state.SkipWithError("no scratch directory");
        return;
    }
    const fs::path dir = pattern;
    core::SaveManager save(dir / "data/historique.json");
    core::internal::write_options(save).sync = false;

    // A saved plant at grid cells below 10 takes 125 bytes; leave room for the rest.
    const auto count = static_cast<std::size_t>((core::MAX_SAVE_FILE_SIZE - 100) / 125);
    std::vector<core::Plante> plantes;
    plantes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) plantes.emplace_back(core::GridPos{int(i % 10), int(i / 10 % 10)});
    core::Mapping data;
    data.emplace_back("score_eco", core::json::Value(100.0));
    data.emplace_back("plantes", std::cref(plantes));
    save.save(data);
    plantes = {};
    const auto size = fs::file_size(save.filepath);

    core::Mapping defaults;
    defaults.emplace_back("score_eco", core::json::Value(100.0));
    defaults.emplace_back("plantes", core::PlantList{});
    std::size_t loaded = 0;
    for (auto _ : state) {
        core::Mapping farm = save.load(defaults);
        loaded = std::any_cast<const core::PlantList&>(farm[1].second).size();
        state.PauseTiming();
        farm = {};
        state.ResumeTiming();
    }
    state.counters["file_MiB"] = double(size) / (1 << 20);
    state.counters["plants"] = double(loaded);
    state.counters["peak_MiB"] = peak_mib();
    fs::remove_all(dir);
}

BENCHMARK(BM_LoadAtTheSizeLimit)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
