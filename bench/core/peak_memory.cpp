// Peak memory of a load, and of a load followed by a save, at a given number of plants, each
// measured in a fresh process (the program runs itself) so nothing else is counted:
//     core_peak_memory 1000000
// prints the file's size, the process's peak resident memory (VmHWM) after each, and its ratio
// to the file.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tarvelune/core/farming.hpp"
#include "tarvelune/core/persistence.hpp"
#include "tarvelune/core/plant_codec.hpp"

namespace {

namespace fs = std::filesystem;

// Drops the six characters of the label; stol then skips the blanks and stops at the unit, so
// "VmHWM:   2048 kB" gives 2048. Without such a line the result is -1.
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

int measure(const std::string& mode, const fs::path& path) {
    core::SaveManager save(path);
    core::Mapping loaded = save.load(defaults());
    if (mode == "save") {
        // Index 1 is the plants because defaults() puts them second; this relies on the load
        // keeping that order.
        core::PlantList plantes = std::any_cast<core::PlantList>(std::move(loaded[1].second));
        plantes.emplace_back(core::GridPos{5, 5});
        // A view spares the peak a second copy of the plants, but plantes must stay alive until
        // the save returns.
        loaded[1].second = std::any(plantes.view());
        save.save(loaded);
    }
    std::printf("%ld\n", peak_kib());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Only a child gets four arguments: program, mode, path and a last word that is counted, not
    // read.
    if (argc == 4) return measure(argv[1], argv[2]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PLANTS\n", argv[0]);
        return 2;
    }
    const long count = std::atol(argv[1]);
    std::string pattern = (fs::temp_directory_path() / "tarvelune_peak_XXXXXX").string();
    // Fills in the X's of pattern in place, so path can only be built afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) return 1;
    const fs::path path = fs::path(pattern) / "historique.json";
    {
        core::PlantList plantes;
        // Plants go row by row over 12 × 12 cells: plant 13 lands on (1, 1), plant 144 on (0, 0)
        // again.
        for (long i = 0; i < count; ++i) plantes.emplace_back(core::GridPos{static_cast<int>(i % 12), static_cast<int>(i / 12 % 12)});
        core::Mapping data;
        data.emplace_back("score_eco", core::json::Value(100.0));
        data.emplace_back("plantes", plantes.view());
        core::SaveManager(path).save(data);
    }
    const double file_mib = static_cast<double>(fs::file_size(path)) / (1 << 20);
    std::printf("%ld plants, file %.1f MiB\n", count, file_mib);
    for (const char* mode : {"load", "save"}) {
        std::fflush(stdout);
        int out[2];
        if (::pipe(out) != 0) return 1;
        const pid_t child = ::fork();
        // The exec replaces the forked memory, so the plants built by the parent do not count in
        // the child's peak.
        if (child == 0) {
            ::dup2(out[1], 1);
            ::execl("/proc/self/exe", argv[0], mode, path.c_str(), "measure", static_cast<char*>(nullptr));
            _exit(127);
        }
        ::close(out[1]);
        char text[64] = {};
        // With the parent's write end closed, a child that dies silently gives 0 here instead of
        // blocking, and its peak becomes -1.
        const ssize_t n = ::read(out[0], text, sizeof text - 1);
        ::close(out[0]);
        ::waitpid(child, nullptr, 0);
        const double peak_mib = n > 0 ? std::atof(text) / 1024 : -1;
        std::printf("  %-4s peak %.1f MiB = %.2f x the file\n", mode, peak_mib, peak_mib / file_mib);
    }
    fs::remove_all(pattern);
    return 0;
}
