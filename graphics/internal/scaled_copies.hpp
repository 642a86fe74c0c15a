/** @file The resized copies an image keeps for drawing it at other sizes, each made once. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "tarvelune/graphics/image.hpp"
#include "tarvelune/graphics/rect.hpp"

struct SDL_Surface;

namespace gfx::internal {

/// Resamples the `source` rectangle of an ARGB8888 surface to `width` × `height` by the nearest
/// rule of draw_image_stretched(), but only the part `part` of that result (a rectangle inside
/// (0, 0, width, height)), into a new surface of the part's size. Null when SDL cannot make it.
SDL_Surface* resample_nearest(const SDL_Surface* from, Rect source, int width, int height, Rect part);

/// The same for the whole result, blending the four nearest source pixels, weighted by alpha.
SDL_Surface* resample_smooth(const SDL_Surface* from, Rect source, int width, int height);

/// One image's resized copies: one for each source rectangle, size and scaling, made on first
/// use and kept until they hold more than PIXEL_LIMIT pixels, when the least lately used go.
class ScaledCopies {
public:
    /// A copy may hold at most this many pixels, and all of them together this many before the
    /// oldest are let go: 64 MiB of 32-bit pixels.
    static constexpr std::size_t PIXEL_LIMIT = std::size_t{16} << 20;

    /// The copy of `source` (inside the image's surface `from`) resized to `width` × `height`,
    /// made now if it is not kept. Null when it cannot be made (out of memory, or larger than
    /// PIXEL_LIMIT).
    const Image* get(const SDL_Surface* from, Rect source, int width, int height, Scaling scaling);

    /// How many copies are kept.
    std::size_t size() const { return _copies.size(); }

private:
    struct Key {
        Rect source;
        int width = 0;
        int height = 0;
        Scaling scaling = Scaling::nearest;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const noexcept {
            std::size_t h = 0;
            for (const int v : {k.source.x, k.source.y, k.source.w, k.source.h, k.width, k.height, int(k.scaling)})
                h = h * 1000003u ^ std::hash<int>{}(v);
            return h;
        }
    };
    struct Copy {
        Image image;
        std::uint64_t used = 0;
    };

    /// Lets the least lately used copies go until those left hold at most 3/4 of the limit; the
    /// one used last always stays.
    void _let_go();

    std::unordered_map<Key, Copy, KeyHash> _copies;
    std::uint64_t _clock = 0;
    std::size_t _pixels = 0;
};

}  // namespace gfx::internal
