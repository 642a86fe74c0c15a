#include "internal/allocation_cap.hpp"

#include <algorithm>
#include <limits>

#define SDL_MAIN_HANDLED
#include <SDL.h>

namespace gfx::internal {
namespace {

// What SDL allocated with before the cap was put in front; they serve every request allowed.
SDL_malloc_func underlying_malloc = nullptr;
SDL_calloc_func underlying_calloc = nullptr;
SDL_realloc_func underlying_realloc = nullptr;

thread_local std::size_t cap_bytes = 0;  // 0: no cap on this thread
thread_local std::size_t refused = 0;

bool allowed(std::size_t bytes) {
    if (cap_bytes == 0 || bytes <= cap_bytes) return true;
    refused = std::max(refused, bytes);
    return false;
}

void* SDLCALL capped_malloc(std::size_t size) { return allowed(size) ? underlying_malloc(size) : nullptr; }

void* SDLCALL capped_calloc(std::size_t count, std::size_t size) {
    std::size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes)) bytes = std::numeric_limits<std::size_t>::max();
    return allowed(bytes) ? underlying_calloc(count, size) : nullptr;
}

void* SDLCALL capped_realloc(void* memory, std::size_t size) {
    return allowed(size) ? underlying_realloc(memory, size) : nullptr;
}

// Once per process, on the first cap. SDL's free stays as it was, so what was allocated before
// is freed as before, and what the capped functions give comes from the same allocator.
void put_in_front() {
    static const bool done = [] {
        SDL_free_func free = nullptr;
        SDL_GetMemoryFunctions(&underlying_malloc, &underlying_calloc, &underlying_realloc, &free);
        SDL_SetMemoryFunctions(capped_malloc, capped_calloc, capped_realloc, free);
        return true;
    }();
    (void)done;
}

}  // namespace

AllocationCap::AllocationCap(std::size_t bytes) {
    put_in_front();
    cap_bytes = std::max<std::size_t>(bytes, 1);
    refused = 0;
}

AllocationCap::~AllocationCap() { cap_bytes = 0; }

std::size_t AllocationCap::largest_refused() const { return refused; }

}  // namespace gfx::internal
