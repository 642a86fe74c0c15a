/*
 * Reads a process's CPU time and peak memory from Linux's /proc, giving 0 when the process cannot
 * be read.
 */
#include "bench/timing/proc_stats.hpp"

#include <filesystem>
#include <fstream>
#include <string>

namespace timing {

std::int64_t cpu_ns(pid_t pid) {
    std::int64_t sum = 0;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream in(task.path() / "schedstat");
        std::int64_t run = 0;
        // The first field is the thread's time on the CPU in nanoseconds.
        if (in >> run) sum += run;  // a thread may end between listing and reading
    }
    return sum;
}

std::int64_t peak_kib(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        // stoll skips the blanks after the label and stops before the unit.
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
    }
    return 0;
}

}  // namespace timing
