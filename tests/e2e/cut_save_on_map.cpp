// Preloaded into the game by a test: once the game has mapped its save file, the file is cut to
// CUT_SAVE_TO bytes, as an editor writing over it in place during the load would. Every other
// mmap goes through untouched.
#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Mmap = void* (*)(void*, size_t, int, int, int, off_t);

bool is_the_save(int fd) {
    if (fd < 0) return false;
    char link[64];
    char target[4096];
    const int n = static_cast<int>(sizeof link);
    if (std::snprintf(link, n, "/proc/self/fd/%d", fd) >= n) return false;
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length <= 0) return false;
    target[length] = '\0';
    constexpr const char* SAVE = "/data/historique.json";
    const std::size_t save = std::strlen(SAVE);
    return static_cast<std::size_t>(length) >= save && std::strcmp(target + length - save, SAVE) == 0;
}

}  // namespace

extern "C" void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
    static const Mmap next = reinterpret_cast<Mmap>(::dlsym(RTLD_NEXT, "mmap"));
    void* const mapped = next(address, length, protection, flags, fd, offset);
    const char* const to = std::getenv("CUT_SAVE_TO");
    if (mapped != MAP_FAILED && to != nullptr && is_the_save(fd)) {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
        // The descriptor is read-only: cut the file through its name.
        char target[4096];
        const ssize_t n = ::readlink(path, target, sizeof target - 1);
        if (n > 0) {
            target[n] = '\0';
            if (::truncate(target, std::atoll(to)) != 0) std::abort();
        }
    }
    return mapped;
}
