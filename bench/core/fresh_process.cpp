// A load as at start-up, each run in a fresh process (the program runs itself) so that nothing
// else is counted and the farm is built in memory the process has never used:
//     core_fresh_process PLANTS [RUNS]
// writes the save file of PLANTS sunflowers, then runs, in turn, RUNS times each (default 9):
//   - load: SaveManager::load of the file;
//   - read: json::internal::read_file of the file into a handler that does nothing: the load's
//           reader alone;
//   - sax:  the RapidJSON SAX reader with a handler that does nothing, on the same file, read
//           through its own FileReadStream: what a load is measured against;
//   - save: the load, one more plant, and a save of the whole farm (no fsync);
//   - build: the farm's plants built with no text at all, as the loader builds them: what no
//            load can do without;
// and prints each one's median time (from opening the file to the values in hand), its peak
// resident memory (VmHWM) as a multiple of the file, and the load's speed against the reader's.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "baselines.hpp"
#include "tarvelune/core/farming.hpp"
#include "core/internal/json_input.hpp"
#include "tarvelune/core/json_reader.hpp"
#include "core/internal/save_manager_access.hpp"
#include "tarvelune/core/persistence.hpp"
#include "tarvelune/core/plant_codec.hpp"

namespace {

namespace fs = std::filesystem;

long peak_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

core::Mapping defaults() {
    core::Mapping d;
    d.emplace_back("score_eco", core::json::Value(100.0));
    d.emplace_back("plantes", core::PlantList{});
    return d;
}

// In the child: one run of `mode`; prints its time in milliseconds and the peak in KiB.
int measure(const std::string& mode, const fs::path& path) {
    const auto start = std::chrono::steady_clock::now();
    if (mode == "sax") {
        if (!read_with_rapidjson(path)) return 1;
    } else if (mode == "read") {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        Deaf<core::json::Handler> nothing;
        const bool ok = fd >= 0 && reads(fd, nothing);
        if (fd >= 0) ::close(fd);
        if (!ok) return 1;
    } else if (mode == "build") {
        const long count = std::atol(path.c_str());
        std::string_view read = "Tournesol";
        core::PlantList plantes;
        for (long i = 0; i < count; ++i) {
            plantes.emplace_back_then([&](core::Plante& p) { p.nom.assign(read); },
                                      core::GridPos{static_cast<int>(i % 12), static_cast<int>(i / 12 % 12)});
        }
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        std::printf("%.3f %ld\n", took.count(), peak_kib());
        std::fflush(stdout);
        std::_Exit(plantes.size() == static_cast<std::size_t>(count) ? 0 : 1);
    } else {
        core::SaveManager save(path);
        core::Mapping loaded = save.load(defaults());
        if (mode == "save") {
            core::PlantList plantes = std::any_cast<core::PlantList>(std::move(loaded[1].second));
            plantes.emplace_back(core::GridPos{5, 5});
            loaded[1].second = std::any(plantes.view());
            core::internal::write_options(save).sync = false;
            save.save(loaded);
        }
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        std::printf("%.3f %ld\n", took.count(), peak_kib());
        std::fflush(stdout);
        std::_Exit(0);  // freeing the farm is not part of a load
    }
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::printf("%.3f %ld\n", took.count(), peak_kib());
    return 0;
}

struct Run {
    double ms;
    double peak_mib;
};

Run run_child(const char* self, const char* mode, const fs::path& path) {
    std::fflush(stdout);
    int out[2];
    if (::pipe(out) != 0) std::exit(1);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        ::execl("/proc/self/exe", self, mode, path.c_str(), "measure", static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(out[1]);
    char text[128] = {};
    const ssize_t n = ::read(out[0], text, sizeof text - 1);
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    Run run{-1, -1};
    if (n > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        long kib = 0;
        std::sscanf(text, "%lf %ld", &run.ms, &kib);
        run.peak_mib = static_cast<double>(kib) / 1024;
    }
    return run;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[3], "measure") == 0) return measure(argv[1], argv[2]);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s PLANTS [RUNS]\n", argv[0]);
        return 2;
    }
    const long count = std::atol(argv[1]);
    const int runs = argc == 3 ? std::max(1, std::atoi(argv[2])) : 9;
    std::string pattern = (fs::temp_directory_path() / "tarvelune_fresh_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return 1;
    const fs::path path = fs::path(pattern) / "historique.json";
    {
        core::PlantList plantes;
        for (long i = 0; i < count; ++i) plantes.emplace_back(core::GridPos{static_cast<int>(i % 12), static_cast<int>(i / 12 % 12)});
        core::Mapping data;
        data.emplace_back("score_eco", core::json::Value(100.0));
        data.emplace_back("plantes", plantes.view());
        core::SaveManager(path).save(data);
    }
    const double file_mib = static_cast<double>(fs::file_size(path)) / (1 << 20);
    std::printf("%ld plants, file %.1f MiB, %d runs of each, in turn\n", count, file_mib, runs);

    constexpr int MODES = 5;
    const char* const modes[MODES] = {"load", "read", "sax", "build", "save"};
    std::vector<double> times[MODES], peaks[MODES], ratios;  // ratios: the load's speed over the reader's, run by run
    for (int r = 0; r < runs; ++r) {
        for (int m = 0; m < MODES; ++m) {
            const Run run = run_child(argv[0], modes[m], modes[m] == std::string("build") ? fs::path(argv[1]) : path);
            if (run.ms < 0) {
                std::fprintf(stderr, "%s: the %s run failed\n", argv[0], modes[m]);
                fs::remove_all(pattern);
                return 1;
            }
            times[m].push_back(run.ms);
            peaks[m].push_back(run.peak_mib);
        }
        ratios.push_back(times[2].back() / times[0].back());
    }
    for (int m = 0; m < MODES; ++m) {
        const auto [lo, hi] = std::minmax_element(times[m].begin(), times[m].end());
        std::printf("  %-4s %8.1f ms (%.1f-%.1f), %6.1f MB/s, peak %.1f MiB = %.2f x the file\n", modes[m], median(times[m]),
                    *lo, *hi, file_mib * 1.048576 * 1000 / median(times[m]), median(peaks[m]), median(peaks[m]) / file_mib);
    }
    const auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("  load speed / reader speed: %.2f (%.2f-%.2f)\n", median(ratios), *lo, *hi);
    fs::remove_all(pattern);
    return 0;
}
