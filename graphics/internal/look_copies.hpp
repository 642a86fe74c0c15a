/** @file The turned, tinted and resized copies an image keeps for draw_image_look(), each made once. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <unordered_map>
#include <vector>

#include "tarvelune/graphics/image.hpp"
#include "tarvelune/graphics/rect.hpp"

struct SDL_Surface;

namespace gfx::internal {

/// A copy ready to be laid over a surface: width × height pixels, row by row, as 0xAARRGGBB
/// with the colours premultiplied by the alpha in 8 bits, as the map editor keeps its pictures.
struct LookCopy {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    bool opaque = true;  ///< every pixel's alpha is 0 or 255
    /// For a surface without alpha, the same straight and weighted by an opacity, for SDL's
    /// blitter: one for each opacity it was drawn with.
    std::vector<std::pair<std::uint32_t, Image>> for_blitting;
};

/// One image's copies for draw_image_look(): one for each source rectangle, size, flips, tint
/// and scaling, made on first use; all are let go once they hold more than PIXEL_LIMIT pixels.
class LookCopies {
public:
    /// Pixels kept at most: 64 MiB of them.
    static constexpr std::size_t PIXEL_LIMIT = std::size_t{16} << 20;

    /// The copy of `source` (inside the image's ARGB8888 surface `from`) turned and tinted by
    /// `look` (its opacity aside) and resized to `width` × `height`; null when it is larger than
    /// PIXEL_LIMIT or cannot be made.
    LookCopy* get(const SDL_Surface* from, Rect source, const ImageLook& look, int width, int height,
                        Scaling scaling);

private:
    struct Key {
        Rect source;
        int width = 0;
        int height = 0;
        int flips = 0;
        std::optional<Rgba> tint;
        Scaling scaling = Scaling::nearest;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const noexcept;
    };

    std::unordered_map<Key, LookCopy, KeyHash> _copies;
    std::size_t _pixels = 0;
};

/// `c` × `a` / 255 in 8 bits, rounded as the map editor's drawing code rounds it.
constexpr std::uint32_t byte_mul(std::uint32_t c, std::uint32_t a) {
    const std::uint32_t t = c * a;
    return (t + (t >> 8) + 0x80) >> 8;
}

/// An opacity from 0 to 1 as the editor's drawing code takes it: in 256ths, cut down to 255ths.
constexpr std::uint32_t opacity_alpha(double opacity) {
    if (!(opacity > 0)) return 0;
    if (opacity >= 1) return 255;
    return std::uint32_t(int(opacity * 256) * 255 >> 8);
}

}  // namespace gfx::internal
