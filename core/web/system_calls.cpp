// The web's file system lives in the page's memory: no mounts, no rename that refuses to replace,
// one thread; its random source is the browser's.
#include "../internal/system_calls.hpp"

#include <cerrno>
#include <unistd.h>

namespace core::internal {

int rename_without_replacing(int, const char*, const char*) {
    errno = ENOSYS;
    return -1;
}

bool is_file_mounted_alone(int, const char*) { return false; }

bool random_bytes(void* bytes, std::size_t size) { return ::getentropy(bytes, size) == 0; }

bool threads_available() { return false; }

long thread_number() { return 1; }

}  // namespace core::internal
