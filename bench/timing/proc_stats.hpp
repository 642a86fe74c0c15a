/** @file What /proc tells of a running process: its CPU time and its peak memory. */
#pragma once

#include <sys/types.h>

#include <cstdint>

namespace timing {

/// CPU time of all the process's threads so far, in nanoseconds, from the scheduler's own
/// count (/proc/PID/task/*/schedstat). Threads that have already ended are not counted.
std::int64_t cpu_ns(pid_t pid);

/// Peak resident memory (VmHWM), in KiB; 0 when the process is gone.
std::int64_t peak_kib(pid_t pid);

}  // namespace timing
