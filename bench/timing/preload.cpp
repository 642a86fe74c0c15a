/** @file Preloaded into the game by bench/measure_saves.sh: stamps, on the monotonic clock, the
 * calls that show a frame, hand over a key press, and put a save on disk, and appends one line per
 * call to the file named by TARVELUNE_TIMING_LOG. Wraps the calls in every thread, since a save
 * may run away from the frame loop. Without that variable it only passes the calls on. */
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

namespace {

long long now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1'000'000'000LL + ts.tv_nsec;
}

int log_fd() {
    // Opened once, on first use, by whichever thread comes first (a static's start is thread-safe).
    static const int fd = [] {
        const char* path = getenv("TARVELUNE_TIMING_LOG");
        return path != nullptr && *path != '\0' ? open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644) : -1;
    }();
    return fd;
}

// One write() per line on an O_APPEND file, so lines from two threads never interleave.
// Leaves errno as the wrapped call set it: the game reads it after a failed rename or fsync.
__attribute__((format(printf, 1, 2))) void log_line(const char* format, ...) {
    const int saved_errno = errno;
    const int fd = log_fd();
    if (fd >= 0) {
        char line[1024];
        va_list args;
        va_start(args, format);
        const int length = vsnprintf(line, sizeof line, format, args);
        va_end(args);
        if (length > 0) {
            const size_t size = static_cast<size_t>(length) < sizeof line ? static_cast<size_t>(length) : sizeof line - 1;
            line[size - 1] = '\n';  // a cut line still ends as a line
            [[maybe_unused]] const ssize_t written = write(fd, line, size);
        }
    }
    errno = saved_errno;
}

template <typename Function>
Function next(const char* name) {
    void* symbol = dlsym(RTLD_NEXT, name);
    Function function = nullptr;
    static_assert(sizeof function == sizeof symbol);
    std::memcpy(&function, &symbol, sizeof function);
    return function;
}

// SDL may call one of its own exported event functions from another; only the outermost call
// hands the event to the game, so only it is logged.
thread_local int event_depth = 0;

void log_taken(const SDL_Event* event, int taken) {
    if (event_depth == 1 && taken > 0 && event != nullptr && event->type == SDL_KEYDOWN) {
        log_line("key %lld %d %d\n", now_ns(), static_cast<int>(event->key.keysym.sym), static_cast<int>(event->key.repeat));
    }
}

const char* safe(const char* text) { return text != nullptr ? text : "-"; }

}  // namespace

extern "C" {

int SDL_UpdateWindowSurface(SDL_Window* window) {
    static const auto real = next<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
    const long long begin = now_ns();
    const int rc = real(window);
    log_line("present %lld %lld\n", begin, now_ns());
    return rc;
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
    static const auto real = next<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
    const long long begin = now_ns();
    const int rc = real(window, rects, count);
    log_line("present %lld %lld\n", begin, now_ns());
    return rc;
}

int SDL_PollEvent(SDL_Event* event) {
    static const auto real = next<int (*)(SDL_Event*)>("SDL_PollEvent");
    ++event_depth;
    const int taken = real(event);
    log_taken(event, taken);
    --event_depth;
    return taken;
}

int SDL_WaitEvent(SDL_Event* event) {
    static const auto real = next<int (*)(SDL_Event*)>("SDL_WaitEvent");
    ++event_depth;
    const int taken = real(event);
    log_taken(event, taken);
    --event_depth;
    return taken;
}

int SDL_WaitEventTimeout(SDL_Event* event, int timeout) {
    static const auto real = next<int (*)(SDL_Event*, int)>("SDL_WaitEventTimeout");
    ++event_depth;
    const int taken = real(event, timeout);
    log_taken(event, taken);
    --event_depth;
    return taken;
}

int SDL_PeepEvents(SDL_Event* events, int count, SDL_eventaction action, Uint32 min_type, Uint32 max_type) {
    static const auto real = next<int (*)(SDL_Event*, int, SDL_eventaction, Uint32, Uint32)>("SDL_PeepEvents");
    ++event_depth;
    const int taken = real(events, count, action, min_type, max_type);
    if (action == SDL_GETEVENT) {
        for (int i = 0; i < taken; ++i) log_taken(&events[i], 1);
    }
    --event_depth;
    return taken;
}

int rename(const char* from, const char* to) {
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    const long long begin = now_ns();
    const int rc = real(from, to);
    log_line("rename %lld %lld %d %s\n", begin, now_ns(), rc, safe(to));
    return rc;
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
    static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    const long long begin = now_ns();
    const int rc = real(from_dir, from, to_dir, to);
    log_line("rename %lld %lld %d %s\n", begin, now_ns(), rc, safe(to));
    return rc;
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
    static const auto real = next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    const long long begin = now_ns();
    const int rc = real(from_dir, from, to_dir, to, flags);
    log_line("rename %lld %lld %d %s\n", begin, now_ns(), rc, safe(to));
    return rc;
}

int fsync(int fd) {
    static const auto real = next<int (*)(int)>("fsync");
    const long long begin = now_ns();
    const int rc = real(fd);
    log_line("fsync %lld %lld %d\n", begin, now_ns(), rc);
    return rc;
}

int fdatasync(int fd) {
    static const auto real = next<int (*)(int)>("fdatasync");
    const long long begin = now_ns();
    const int rc = real(fd);
    log_line("fsync %lld %lld %d\n", begin, now_ns(), rc);
    return rc;
}

}  // extern "C"
