// The web's file system lives in the page's memory: no mounts, no rename that refuses to replace,
// every file in memory already; one thread; its random source is the browser's.
#include "tarvelune/system/system_calls.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace sys {

int rename_without_replacing(int, const char*, const char*) {
    errno = ENOSYS;
    return -1;
}

bool is_file_mounted_alone(int, const char*) { return false; }

bool random_bytes(void* bytes, std::size_t size) { return ::getentropy(bytes, size) == 0; }

bool threads_available() { return false; }

long thread_number() { return 1; }

int file_in_memory(const char* name) {
    std::string path = std::string("/tmp/") + name + "-XXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd < 0) return -1;
    ::unlink(path.c_str());  // gone with its last descriptor, as a file in memory is
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}

}  // namespace sys
