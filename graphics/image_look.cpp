// Images drawn turned, tinted and with an opacity, blended as the map editor blends them, so a
// map's picture is the editor's to the last bit wherever no partial alpha meets another colour.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include "tarvelune/graphics/image.hpp"
#include "internal/look_copies.hpp"
#include "internal/sdl_access.hpp"
#include "internal/scaled_copies.hpp"

namespace gfx {
namespace internal {
namespace {

constexpr std::uint32_t div_255(std::uint32_t x) { return (x + (x >> 8) + 0x80) >> 8; }

std::uint32_t pack(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

const Uint32* row_of(const SDL_Surface* surface, int y) {
    return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) +
                                           std::ptrdiff_t(y) * surface->pitch);
}

// A straight ARGB pixel premultiplied, then tinted as the editor tints: the tint's colour
// multiplied with the pixel over white, kept within the pixel's own alpha, and all of it
// weighted by the tint's alpha.
std::uint32_t premultiplied(std::uint32_t p, const std::optional<Rgba>& tint) {
    const std::uint32_t a = p >> 24;
    std::uint32_t r = byte_mul(p >> 16 & 0xFF, a);
    std::uint32_t g = byte_mul(p >> 8 & 0xFF, a);
    std::uint32_t b = byte_mul(p & 0xFF, a);
    if (!tint) return pack(a, r, g, b);
    const auto over_white = [a](std::uint32_t t, std::uint32_t c) { return byte_mul(div_255(t * c + t * (255 - a)), a); };
    r = over_white(tint->r, r);
    g = over_white(tint->g, g);
    b = over_white(tint->b, b);
    return pack(byte_mul(a, tint->a), byte_mul(r, tint->a), byte_mul(g, tint->a), byte_mul(b, tint->a));
}

std::uint32_t straight(std::uint32_t p) {
    const std::uint32_t a = p >> 24;
    if (a == 0) return 0;
    if (a == 255) return p;
    const auto un = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
    return pack(a, un(p >> 16 & 0xFF), un(p >> 8 & 0xFF), un(p & 0xFF));
}

// The source pixel that turned pixel (i, j) of a `w` × `h` turned picture shows, for a source
// rectangle `source`: the diagonal flip first, then the others.
struct Turn {
    bool h, v, d;
    int w, h_px;
    std::pair<int, int> from(int i, int j) const {
        if (h) i = w - 1 - i;
        if (v) j = h_px - 1 - j;
        return d ? std::pair{j, i} : std::pair{i, j};
    }
};

// The source rectangle turned and tinted, at its own size (turned), premultiplied.
std::vector<std::uint32_t> turned(const SDL_Surface* from, Rect source, const ImageLook& look, int& w, int& h) {
    w = look.flip_diagonal ? source.h : source.w;
    h = look.flip_diagonal ? source.w : source.h;
    const Turn turn{look.flip_horizontal, look.flip_vertical, look.flip_diagonal, w, h};
    std::vector<std::uint32_t> out(std::size_t(w) * std::size_t(h));
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const auto [sx, sy] = turn.from(i, j);
            out[std::size_t(j) * std::size_t(w) + std::size_t(i)] =
                premultiplied(row_of(from, source.y + sy)[source.x + sx], look.tint);
        }
    return out;
}

int under_centre(std::int64_t k, int n, int length) { return int((2 * k + 1) * length / (std::int64_t{2} * n)); }

}  // namespace

std::size_t LookCopies::KeyHash::operator()(const Key& k) const noexcept {
    std::size_t h = 0;
    const std::uint32_t tint = k.tint ? pack(k.tint->a, k.tint->r, k.tint->g, k.tint->b) : 0;
    for (const std::int64_t v : {std::int64_t(k.source.x), std::int64_t(k.source.y), std::int64_t(k.source.w),
                                 std::int64_t(k.source.h), std::int64_t(k.width), std::int64_t(k.height),
                                 std::int64_t(k.flips), std::int64_t(tint) + (k.tint ? 1 : 0) * (std::int64_t{1} << 32),
                                 std::int64_t(k.scaling)})
        h = h * 1000003u ^ std::hash<std::int64_t>{}(v);
    return h;
}

LookCopy* LookCopies::get(const SDL_Surface* from, Rect source, const ImageLook& look, int width, int height,
                                Scaling scaling) {
    const Key key{source, width, height,
                  int(look.flip_horizontal) | int(look.flip_vertical) << 1 | int(look.flip_diagonal) << 2, look.tint,
                  scaling};
    if (const auto found = _copies.find(key); found != _copies.end()) return &found->second;
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    if (pixels > PIXEL_LIMIT) return nullptr;
    if (_pixels + pixels > PIXEL_LIMIT) {
        _copies.clear();
        _pixels = 0;
    }
    int w = 0, h = 0;
    std::vector<std::uint32_t> at_size = turned(from, source, look, w, h);
    LookCopy copy{width, height, {}, true, {}};
    if (w == width && h == height) {
        copy.pixels = std::move(at_size);
    } else if (scaling == Scaling::nearest) {
        copy.pixels.resize(pixels);
        std::vector<int> columns(static_cast<std::size_t>(width));
        for (int i = 0; i < width; ++i) columns[std::size_t(i)] = under_centre(i, width, w);
        for (int j = 0; j < height; ++j) {
            const std::uint32_t* in = &at_size[std::size_t(under_centre(j, height, h)) * std::size_t(w)];
            std::uint32_t* out = &copy.pixels[std::size_t(j) * std::size_t(width)];
            for (int i = 0; i < width; ++i) out[i] = in[columns[std::size_t(i)]];
        }
    } else {
        // Smoothly: the turned picture, straight again, through the smooth resampler.
        SDL_Surface* flat = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (flat == nullptr) return nullptr;
        for (int j = 0; j < h; ++j) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(flat->pixels) + std::ptrdiff_t(j) * flat->pitch);
            for (int i = 0; i < w; ++i) row[i] = straight(at_size[std::size_t(j) * std::size_t(w) + std::size_t(i)]);
        }
        SDL_Surface* resized = resample_smooth(flat, {0, 0, w, h}, width, height);
        SDL_FreeSurface(flat);
        if (resized == nullptr) return nullptr;
        copy.pixels.resize(pixels);
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i)
                copy.pixels[std::size_t(j) * std::size_t(width) + std::size_t(i)] = premultiplied(row_of(resized, j)[i], {});
        SDL_FreeSurface(resized);
    }
    copy.opaque = std::all_of(copy.pixels.begin(), copy.pixels.end(), [](std::uint32_t p) {
        const std::uint32_t a = p >> 24;
        return a == 0 || a == 255;
    });
    _pixels += pixels;
    return &_copies.emplace(key, std::move(copy)).first->second;
}

namespace {

// Lays premultiplied `s`, weighted by `ca`, over a straight pixel with alpha, in full precision,
// and gives the straight result: the editor blends onto its pictures so.
std::uint32_t over_with_alpha(std::uint32_t s, std::uint32_t ca, std::uint32_t d) {
    const double k = double(ca) / (255.0 * 255.0);
    const double sa = (s >> 24) * k;
    const double da = (d >> 24) / 255.0;
    const double keep = da * (1.0 - sa);
    const double out_a = sa + keep;
    const long a8 = std::lround(out_a * 255.0);
    if (a8 <= 0) return 0;
    const auto channel = [&](int shift) {
        const double c = ((s >> shift) & 0xFF) * k + ((d >> shift) & 0xFF) / 255.0 * keep;
        return std::uint32_t(std::min(255L, std::lround(c / out_a * 255.0)));
    };
    return pack(std::uint32_t(a8), channel(16), channel(8), channel(0));
}

// The copy laid over a surface with alpha, pixel by pixel, as the editor lays its layers.
void lay_over(Surface& surface, const LookCopy& copy, Rect at, std::uint32_t ca) {
    SDL_Surface* target = sdl_surface(surface);
    const Rect visible = intersection(at, surface.clip());
    if (visible.empty()) return;
    const bool must_lock = SDL_MUSTLOCK(target);
    if (must_lock && SDL_LockSurface(target) != 0) return;
    surface.mark_drawn();
    const SDL_PixelFormat* format = target->format;
    const bool argb = format->format == SDL_PIXELFORMAT_ARGB8888;
    for (int y = visible.y; y < visible.y + visible.h; ++y) {
        const std::uint32_t* in = &copy.pixels[std::size_t(y - at.y) * std::size_t(copy.width)];
        auto* row = static_cast<Uint8*>(target->pixels) + std::ptrdiff_t(y) * target->pitch;
        for (int x = visible.x; x < visible.x + visible.w; ++x) {
            const std::uint32_t s = in[x - at.x];
            if ((s >> 24) == 0) continue;
            const bool whole = (s >> 24) == 255 && ca == 255;
            if (argb) {
                auto* p = reinterpret_cast<Uint32*>(row) + x;
                *p = whole ? s : over_with_alpha(s, ca, *p);
                continue;
            }
            // Another layout with alpha, through SDL's own mapping.
            const int bytes = format->BytesPerPixel;
            Uint8* at_px = row + std::ptrdiff_t(x) * bytes;
            Uint32 value = 0;
            std::memcpy(&value, at_px, std::size_t(bytes));
            Uint8 r, g, b, a;
            SDL_GetRGBA(value, format, &r, &g, &b, &a);
            const std::uint32_t o = whole ? straight(s) : over_with_alpha(s, ca, pack(a, r, g, b));
            value = SDL_MapRGBA(format, Uint8(o >> 16), Uint8(o >> 8), Uint8(o), Uint8(o >> 24));
            std::memcpy(at_px, &value, std::size_t(bytes));
        }
    }
    if (must_lock) SDL_UnlockSurface(target);
}

// The copy straight, its alpha weighted by `ca`, as SDL's blitter takes it: a window is drawn
// on at SDL's speed, within a unit of the editor's blend, and exactly where a pixel is opaque.
const Image* for_blitting(LookCopy& copy, std::uint32_t ca) {
    for (const auto& [alpha, image] : copy.for_blitting)
        if (alpha == ca) return &image;
    SDL_Surface* flat = SDL_CreateRGBSurfaceWithFormat(0, copy.width, copy.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (flat == nullptr) return nullptr;
    for (int j = 0; j < copy.height; ++j) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(flat->pixels) + std::ptrdiff_t(j) * flat->pitch);
        for (int i = 0; i < copy.width; ++i) {
            const std::uint32_t p = straight(copy.pixels[std::size_t(j) * std::size_t(copy.width) + std::size_t(i)]);
            row[i] = (ca == 255 ? p : byte_mul(p >> 24, ca) << 24 | (p & 0xFFFFFF));
        }
    }
    copy.for_blitting.emplace_back(ca, adopt_surface(flat, "a tinted image"));
    return &copy.for_blitting.back().second;
}

}  // namespace
}  // namespace internal

void draw_image_look(Surface& surface, const Image& image, Rect destination, std::optional<Rect> source,
                     const ImageLook& look, Scaling scaling) {
    if (internal::sdl_surface(image) == nullptr || internal::sdl_surface(surface) == nullptr || destination.empty())
        return;
    const std::uint32_t ca = internal::opacity_alpha(look.opacity);
    if (ca == 0) return;
    if (look.plain() && !surface.has_alpha()) {
        draw_image_stretched(surface, image, destination, source, scaling);
        return;
    }
    const Rect whole{0, 0, image.width(), image.height()};
    const Rect wanted = source.value_or(whole);
    const Rect from = intersection(wanted, whole);
    // A map's tiles lie inside their images; a rectangle that does not is not drawn.
    if (wanted.empty() || from != wanted) return;
    if (intersection(destination, surface.clip()).empty()) return;
    if (!image._looks) image._looks = std::make_unique<internal::LookCopies>();
    internal::LookCopy* copy = image._looks->get(internal::sdl_surface(image), from, look, destination.w, destination.h, scaling);
    if (copy == nullptr) return;
    if (surface.has_alpha()) {
        internal::lay_over(surface, *copy, destination, ca);
    } else if (const Image* blit = internal::for_blitting(*copy, ca)) {
        draw_image(surface, *blit, {double(destination.x), double(destination.y)});
    }
}

}  // namespace gfx
