/** @file A cap on the memory SDL gives one request on this thread, for decoding untrusted files. */
#pragma once

#include <cstddef>

namespace gfx::internal {

/// While one lives, SDL_malloc, SDL_calloc and SDL_realloc on this thread refuse any one request
/// larger than `bytes`, failing as when memory runs out. SDL_image's decoders ask SDL for an
/// image's pixels as soon as they have read its size from the header and before they decode any,
/// so a file that claims a huge picture fails there at once rather than taking the memory. Other
/// threads, and this one once the cap is gone, are served as before; one cap at a time on a
/// thread. The first cap puts capped functions in front of the ones SDL had, which still serve
/// every request allowed and free everything; a program that replaces SDL's memory functions
/// after that loses the cap, nothing else.
class AllocationCap {
public:
    explicit AllocationCap(std::size_t bytes);
    ~AllocationCap();
    AllocationCap(const AllocationCap&) = delete;
    AllocationCap& operator=(const AllocationCap&) = delete;

    /// The largest request refused while this cap stood; 0 when none was.
    std::size_t largest_refused() const;
};

}  // namespace gfx::internal
