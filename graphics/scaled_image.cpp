// Images drawn at other sizes than their own: resampled once for each size, kept with the image.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include "tarvelune/graphics/image.hpp"
#include "internal/nearest_pixel.hpp"
#include "internal/scaled_copies.hpp"
#include "internal/sdl_access.hpp"

namespace gfx {
namespace internal {
namespace {

constexpr Uint32 COPY_FORMAT = SDL_PIXELFORMAT_ARGB8888;

Uint32* row_of(SDL_Surface* surface, int y) {
    return reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + std::ptrdiff_t(y) * surface->pitch);
}

const Uint32* row_of(const SDL_Surface* surface, int y) {
    return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) +
                                           std::ptrdiff_t(y) * surface->pitch);
}

// The source pixel under the centre of destination pixel k of n, for a source of `length`
// pixels from `first`: (k + 1/2) × length / n, rounded down, in integers so that it is exact.
int under_centre(std::int64_t k, int n, int first, int length) {
    return first + int((2 * k + 1) * length / (std::int64_t{2} * n));
}

// Alpha-weighted channels, so that blending a pixel with a transparent neighbour does not darken
// it with the neighbour's unseen colour.
void premultiply(SDL_Surface* surface) {
    for (int y = 0; y < surface->h; ++y) {
        Uint32* row = row_of(surface, y);
        for (int x = 0; x < surface->w; ++x) {
            const Uint32 p = row[x];
            const Uint32 a = p >> 24;
            const auto times_a = [a](Uint32 c) { return (c * a + 127) / 255; };
            row[x] = a << 24 | times_a(p >> 16 & 0xFF) << 16 | times_a(p >> 8 & 0xFF) << 8 | times_a(p & 0xFF);
        }
    }
}

void unpremultiply(SDL_Surface* surface) {
    for (int y = 0; y < surface->h; ++y) {
        Uint32* row = row_of(surface, y);
        for (int x = 0; x < surface->w; ++x) {
            const Uint32 p = row[x];
            const Uint32 a = p >> 24;
            if (a == 0) {
                row[x] = 0;
                continue;
            }
            const auto over_a = [a](Uint32 c) { return std::min<Uint32>(255, (c * 255 + a / 2) / a); };
            row[x] = a << 24 | over_a(p >> 16 & 0xFF) << 16 | over_a(p >> 8 & 0xFF) << 8 | over_a(p & 0xFF);
        }
    }
}

}  // namespace

SDL_Surface* resample_nearest(const SDL_Surface* from, Rect source, int width, int height, Rect part) {
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, part.w, part.h, 32, COPY_FORMAT);
    if (out == nullptr) return nullptr;
    std::vector<int> columns(std::size_t(part.w));
    for (int i = 0; i < part.w; ++i) columns[std::size_t(i)] = under_centre(std::int64_t{part.x} + i, width, source.x, source.w);
    for (int j = 0; j < part.h; ++j) {
        const Uint32* in = row_of(from, under_centre(std::int64_t{part.y} + j, height, source.y, source.h));
        Uint32* to = row_of(out, j);
        for (int i = 0; i < part.w; ++i) to[i] = in[columns[std::size_t(i)]];
    }
    return out;
}

SDL_Surface* resample_smooth(const SDL_Surface* from, Rect source, int width, int height) {
    // The rectangle on its own first, so that no pixel beside it is blended in at its edges.
    SDL_Surface* alone = SDL_CreateRGBSurfaceWithFormat(0, source.w, source.h, 32, COPY_FORMAT);
    if (alone == nullptr) return nullptr;
    for (int y = 0; y < source.h; ++y)
        std::memcpy(row_of(alone, y), row_of(from, source.y + y) + source.x, std::size_t(source.w) * 4);
    premultiply(alone);
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, COPY_FORMAT);
    if (out != nullptr && SDL_SoftStretchLinear(alone, nullptr, out, nullptr) != 0) {
        SDL_FreeSurface(out);
        out = nullptr;
    }
    SDL_FreeSurface(alone);
    if (out != nullptr) unpremultiply(out);
    return out;
}

const Image* ScaledCopies::get(const SDL_Surface* from, Rect source, int width, int height, Scaling scaling) {
    const Key key{source, width, height, scaling};
    ++_clock;
    if (const auto found = _copies.find(key); found != _copies.end()) {
        found->second.used = _clock;
        return &found->second.image;
    }
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    if (pixels > PIXEL_LIMIT) return nullptr;
    SDL_Surface* made = scaling == Scaling::smooth ? resample_smooth(from, source, width, height)
                                                   : resample_nearest(from, source, width, height, {0, 0, width, height});
    if (made == nullptr) return nullptr;
    // Already in the images' format: adopting it only chooses how it blends.
    const auto [at, inserted] = _copies.emplace(key, Copy{internal::adopt_surface(made, "a resized image"), _clock});
    _pixels += pixels;
    if (_pixels > PIXEL_LIMIT) _let_go();
    return &at->second.image;
}

void ScaledCopies::_let_go() {
    std::vector<std::pair<std::uint64_t, Key>> by_age;
    by_age.reserve(_copies.size());
    for (const auto& [key, copy] : _copies) by_age.emplace_back(copy.used, key);
    std::sort(by_age.begin(), by_age.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [used, key] : by_age) {
        if (_pixels <= PIXEL_LIMIT / 4 * 3 || used == _clock) break;
        _pixels -= std::size_t(key.width) * std::size_t(key.height);
        _copies.erase(key);
    }
}

}  // namespace internal

void draw_image_stretched(Surface& surface, const Image& image, Rect destination, std::optional<Rect> source,
                          Scaling scaling) {
    if (internal::sdl_surface(image) == nullptr || internal::sdl_surface(surface) == nullptr || destination.empty()) return;
    const Rect wanted = source.value_or(Rect{0, 0, image.width(), image.height()});
    const Rect from = intersection(wanted, {0, 0, image.width(), image.height()});
    if (wanted.empty() || from.empty()) return;
    // A rectangle reaching past the image: the part inside it goes where it would have gone.
    Rect to = destination;
    if (from != wanted) {
        const auto edge = [](int start, int size, int wanted_start, int wanted_size, int at) {
            return start + int(std::floor(double(at - wanted_start) * size / wanted_size + 0.5));
        };
        const int x0 = edge(destination.x, destination.w, wanted.x, wanted.w, from.x);
        const int x1 = edge(destination.x, destination.w, wanted.x, wanted.w, from.x + from.w);
        const int y0 = edge(destination.y, destination.h, wanted.y, wanted.h, from.y);
        const int y1 = edge(destination.y, destination.h, wanted.y, wanted.h, from.y + from.h);
        to = {x0, y0, x1 - x0, y1 - y0};
        if (to.empty()) return;
    }
    if (to.w == from.w && to.h == from.h) {
        draw_image(surface, image, {double(to.x), double(to.y)}, from);
        return;
    }
    if (!image._scaled) image._scaled = std::make_unique<internal::ScaledCopies>();
    if (const Image* copy = image._scaled->get(internal::sdl_surface(image), from, to.w, to.h, scaling)) {
        draw_image(surface, *copy, {double(to.x), double(to.y)});
        return;
    }
    // Too large to keep: only its part within the clip, made for this drawing alone, by the
    // nearest rule.
    const Rect visible = intersection(to, surface.clip());
    if (visible.empty()) return;
    SDL_Surface* part =
        internal::resample_nearest(internal::sdl_surface(image), from, to.w, to.h, {visible.x - to.x, visible.y - to.y, visible.w, visible.h});
    if (part == nullptr) return;
    const Image once = internal::adopt_surface(part, "a resized image");
    draw_image(surface, once, {double(visible.x), double(visible.y)});
}

void draw_image_scaled(Surface& surface, const Image& image, ScreenPos at, double scale, std::optional<Rect> source,
                       PixelOffset anchor, Scaling scaling) {
    if (scale == 1.0) {
        draw_image(surface, image, at, source, anchor);
        return;
    }
    if (!(scale > 0) || !std::isfinite(scale) || internal::sdl_surface(image) == nullptr) return;
    const Rect wanted = source.value_or(Rect{0, 0, image.width(), image.height()});
    if (wanted.empty()) return;
    // Each edge rounded on its own, so that images side by side at real positions meet. The edge
    // two neighbours share is worked out from each one's position, which can differ in the last
    // bits: a hair under a half still rounds up, so both land on the same pixel.
    constexpr double HAIR = 1e-6;
    const double left = at.x - anchor.x * scale;
    const double top = at.y - anchor.y * scale;
    const std::optional<int> x0 = internal::nearest_pixel(left + HAIR);
    const std::optional<int> y0 = internal::nearest_pixel(top + HAIR);
    const std::optional<int> x1 = internal::nearest_pixel(left + wanted.w * scale + HAIR);
    const std::optional<int> y1 = internal::nearest_pixel(top + wanted.h * scale + HAIR);
    if (!x0 || !y0 || !x1 || !y1) return;
    // Held to 2^30 each way, so the size fits an int.
    const Rect destination{*x0, *y0, int(std::min<std::int64_t>(std::int64_t{*x1} - *x0, 1 << 30)),
                           int(std::min<std::int64_t>(std::int64_t{*y1} - *y0, 1 << 30))};
    draw_image_stretched(surface, image, destination, wanted, scaling);
}

void draw_sprite(Surface& surface, const Image& image, const Sprite& sprite, ScreenPos at, double scale,
                 Scaling scaling) {
    draw_image_scaled(surface, image, at, scale, sprite.source, sprite.anchor, scaling);
}

}  // namespace gfx
