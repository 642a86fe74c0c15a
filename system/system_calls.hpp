/** @file The few Linux calls the engine needs that not every system has: the desktop's versions
 * are system_calls.cpp, the web's web/system_calls.cpp (the build chooses, see
 * cmake/platform.cmake). */
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace sys {

/// Renames `from` to `to` in `folder` unless `to` exists (renameat2 with RENAME_NOREPLACE): 0,
/// or -1 with errno (EEXIST when `to` exists; EINVAL or ENOSYS where the system or its file
/// system cannot do it, for the caller to do it another way).
int rename_without_replacing(int folder, const char* from, const char* to);

/// Whether `name` in `folder` is a plain file that is a mount point of its own (one file mounted
/// there); false also when the system cannot tell.
bool is_file_mounted_alone(int folder, const char* name);

/// Fills `size` bytes from the system's random source; false when it has none to give.
bool random_bytes(void* bytes, std::size_t size);

/// Whether the system runs threads at all: a web page without shared memory has one.
bool threads_available();

/// The calling thread's id, to tell threads apart where no random source is.
long thread_number();

/// A new file that lives in memory only, open for reading and writing, closed on exec
/// (memfd_create); -1 with errno when none can be made.
int file_in_memory(const char* name);

}  // namespace sys
