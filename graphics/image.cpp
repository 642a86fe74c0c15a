#include "tarvelune/graphics/image.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_image.h>
#include <png.h>

#include "tarvelune/system/byte_count.hpp"
#include "internal/allocation_cap.hpp"
#include "internal/look_copies.hpp"
#include "internal/nearest_pixel.hpp"
#include "internal/readable_file.hpp"
#include "internal/scaled_copies.hpp"
#include "internal/sdl_access.hpp"
#include "internal/xpm_header.hpp"

namespace gfx {
namespace {

constexpr Uint32 IMAGE_FORMAT = SDL_PIXELFORMAT_ARGB8888;

// Opaque images are copied rather than blended: the same pixels, with less work for SDL.
void choose_blending(SDL_Surface* surface) {
    bool opaque = true;
    for (int y = 0; y < surface->h && opaque; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) +
                                                          static_cast<std::ptrdiff_t>(y) * surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            if ((row[x] >> 24) != 0xFF) {
                opaque = false;
                break;
            }
        }
    }
    SDL_SetSurfaceBlendMode(surface, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
}

// What MAX_PIXELS take in the images' format, with room for the alignment SDL gives a surface's
// pixels: no decoder needs a larger block for an image within the limit. An image a little over
// it, or in a format of fewer bytes a pixel, gets through and is refused once decoded.
constexpr std::size_t MAX_DECODE_BYTES = std::size_t(Image::MAX_PIXELS) * 4 + 4096;

std::string too_many_pixels(std::int64_t width, std::int64_t height) {
    return "it is " + std::to_string(width) + " x " + std::to_string(height) + " pixels, more than the " +
           std::to_string(Image::MAX_PIXELS) + " (8192 x 8192) an image may hold";
}

std::string too_large_to_decode(std::size_t bytes) {
    return "it is too large: decoding it needs " + sys::mebibytes_in_words(bytes) + " at once, more than the " +
           std::to_string(MAX_DECODE_BYTES / sys::MEBIBYTE) + " MiB of the " + std::to_string(Image::MAX_PIXELS) +
           " pixels (8192 x 8192) an image may hold";
}

bool too_many(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && (width > Image::MAX_PIXELS || height > Image::MAX_PIXELS / width);
}

bool starts_as_png(const std::filesystem::path& file) {
    std::FILE* stream = std::fopen(file.c_str(), "rb");
    if (stream == nullptr) return false;
    png_byte signature[8] = {};
    const bool png = std::fread(signature, 1, sizeof signature, stream) == sizeof signature &&
                     png_sig_cmp(signature, 0, sizeof signature) == 0;
    std::fclose(stream);
    return png;
}

// PNG files are read through libpng's own simple interface rather than SDL_image's, which lets
// libpng print its errors and warnings on stderr (a corrupt file, or a valid one with a slightly
// wrong colour profile); here they come back as text. The rows land straight in the images'
// format. Its size is known from the header, so one too large is refused before anything else.
SDL_Surface* read_png(const std::filesystem::path& file, std::string& cause) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, file.c_str())) {
        cause = png.message;
        return nullptr;
    }
    png.format = SDL_BYTEORDER == SDL_LIL_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    if (too_many(png.width, png.height)) {
        png_image_free(&png);
        throw AssetError(file.string(), too_many_pixels(png.width, png.height));
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, int(png.width), int(png.height), 32, IMAGE_FORMAT);
    if (surface == nullptr) {
        png_image_free(&png);
        cause = SDL_GetError();
        return nullptr;
    }
    if (!png_image_finish_read(&png, nullptr, surface->pixels, surface->pitch, nullptr)) {
        cause = png.message;
        SDL_FreeSurface(surface);
        return nullptr;
    }
    return surface;
}

SDL_Surface* sdl(const Image& image) { return internal::SdlAccess::sdl(image); }

}  // namespace

Image internal::SdlAccess::adopt(SDL_Surface* surface, const std::string& name) {
    if (surface == nullptr) throw AssetError(name, "no pixels");
    SDL_Surface* converted = surface;
    if (surface->format->format != IMAGE_FORMAT) {
        converted = SDL_ConvertSurfaceFormat(surface, IMAGE_FORMAT, 0);
        SDL_FreeSurface(surface);
        if (converted == nullptr) throw AssetError(name, std::string("cannot convert its pixels (") + SDL_GetError() + ")");
    }
    choose_blending(converted);
    return Image(converted);
}

Image Image::load(const std::filesystem::path& file) {
    const std::string name = file.string();
    if (const std::string why = internal::why_unreadable(file); !why.empty()) throw AssetError(name, why);
    std::string cause;
    SDL_Surface* loaded = nullptr;
    if (starts_as_png(file)) {
        loaded = read_png(file, cause);
        cause = "PNG: " + cause;
    } else {
        // SDL_image's XPM reader does not survive a refused allocation: its size is checked first.
        const internal::XpmHeader xpm = internal::read_xpm_header(file);
        if (xpm.values_too_long) throw AssetError(name, "not a readable image (its first XPM line is too long)");
        if (xpm.size && too_many(xpm.size->width, xpm.size->height)) {
            throw AssetError(name, too_many_pixels(xpm.size->width, xpm.size->height));
        }
        const internal::AllocationCap cap(MAX_DECODE_BYTES);
        loaded = IMG_Load(file.c_str());
        if (loaded == nullptr && cap.largest_refused() > 0) throw AssetError(name, too_large_to_decode(cap.largest_refused()));
        if (loaded == nullptr) cause = IMG_GetError();
    }
    if (loaded == nullptr) throw AssetError(name, "not a readable image (" + cause + ")");
    // What got under the cap (fewer bytes a pixel, or only just over) is refused before it is
    // converted to 4 bytes a pixel.
    if (too_many(loaded->w, loaded->h)) {
        const int width = loaded->w;
        const int height = loaded->h;
        SDL_FreeSurface(loaded);
        throw AssetError(name, too_many_pixels(width, height));
    }
    return internal::adopt_surface(loaded, name);
}

Image Image::from_pixels(int width, int height, std::span<const Rgba> pixels) {
    if (width <= 0 || height <= 0) throw Error("an image needs a positive width and height");
    if (pixels.size() != std::size_t(width) * std::size_t(height)) {
        throw Error("an image of " + std::to_string(width) + " x " + std::to_string(height) + " needs " +
                    std::to_string(std::size_t(width) * std::size_t(height)) + " pixels, not " +
                    std::to_string(pixels.size()));
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, IMAGE_FORMAT);
    if (surface == nullptr) throw Error(SDL_GetError());
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) +
                                              static_cast<std::ptrdiff_t>(y) * surface->pitch);
        for (int x = 0; x < width; ++x) {
            const Rgba p = pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            row[x] = SDL_MapRGBA(surface->format, p.r, p.g, p.b, p.a);
        }
    }
    choose_blending(surface);
    return Image(surface);
}

Image::Image(void* surface) : _surface(surface) {}

Image::Image(Image&& other) noexcept
    : _surface(std::exchange(other._surface, nullptr)),
      _prepared(std::exchange(other._prepared, nullptr)),
      _prepared_format(std::exchange(other._prepared_format, 0)),
      _scaled(std::move(other._scaled)),
      _looks(std::move(other._looks)) {}

Image& Image::operator=(Image&& other) noexcept {
    if (this != &other) {
        SDL_FreeSurface(sdl(*this));
        SDL_FreeSurface(static_cast<SDL_Surface*>(_prepared));
        _surface = std::exchange(other._surface, nullptr);
        _prepared = std::exchange(other._prepared, nullptr);
        _prepared_format = std::exchange(other._prepared_format, 0);
        _scaled = std::move(other._scaled);
        _looks = std::move(other._looks);
    }
    return *this;
}

Image::~Image() {
    SDL_FreeSurface(sdl(*this));
    SDL_FreeSurface(static_cast<SDL_Surface*>(_prepared));
}

// What is blitted onto a target, prepared for its format on the first drawing onto it and kept.
// An image with alpha is run-length encoded, which SDL does for the target's format at the
// first blit: clear runs are then skipped, opaque ones copied, and only the pixels between are
// blended. An opaque image is converted to a 16-bit target's format, so drawing it copies rows;
// on a 32-bit target it is drawn as it is, which SDL does faster (measured) than from the
// target's own format. The encoded copy is a surface of its own because SDL decodes an encoded
// surface again when it meets a target of another format, and from a 16-bit encoding the colours
// would come back without their low bits. Games draw on one window, so one copy is kept, made
// anew only when the format changes.
SDL_Surface* internal::SdlAccess::prepared_for(const Image& image, const SDL_Surface* target) {
    SDL_Surface* const own = sdl(image);
    auto* prepared = static_cast<SDL_Surface*>(image._prepared);
    const std::uint32_t format = target->format->format;
    if (prepared != nullptr && image._prepared_format == format) return prepared;
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetSurfaceBlendMode(own, &mode);
    const bool opaque = mode == SDL_BLENDMODE_NONE;
    if (opaque && target->format->BytesPerPixel == 4) return own;
    SDL_FreeSurface(prepared);
    prepared = opaque ? SDL_ConvertSurfaceFormat(own, format, 0) : SDL_DuplicateSurface(own);
    image._prepared = prepared;
    image._prepared_format = format;
    if (prepared == nullptr) return own;  // out of memory: drawn from the image itself, more slowly
    SDL_SetSurfaceBlendMode(prepared, mode);
    if (!opaque) SDL_SetSurfaceRLE(prepared, 1);
    return prepared;
}

std::size_t Image::scaled_copies() const { return _scaled ? _scaled->size() : 0; }

int Image::width() const {
    const SDL_Surface* const own = sdl(*this);
    return own ? own->w : 0;
}

int Image::height() const {
    const SDL_Surface* const own = sdl(*this);
    return own ? own->h : 0;
}

Rgba Image::pixel(int x, int y) const {
    const SDL_Surface* const own = sdl(*this);
    if (own == nullptr || x < 0 || y < 0 || x >= own->w || y >= own->h) return {};
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(own->pixels) +
                                                      static_cast<std::ptrdiff_t>(y) * own->pitch);
    Rgba out;
    SDL_GetRGBA(row[x], own->format, &out.r, &out.g, &out.b, &out.a);
    return out;
}

void draw_image(Surface& surface, const Image& image, ScreenPos at, std::optional<Rect> source, PixelOffset anchor) {
    SDL_Surface* target = internal::sdl_surface(surface);
    if (sdl(image) == nullptr || target == nullptr) return;
    const std::optional<int> x = internal::nearest_pixel(at.x);
    const std::optional<int> y = internal::nearest_pixel(at.y);
    if (!x || !y) return;
    // Where the rectangle's top-left corner goes, in 64 bits so no anchor or rectangle overflows.
    std::int64_t left = std::int64_t(*x) - anchor.x;
    std::int64_t top = std::int64_t(*y) - anchor.y;
    SDL_Rect from{0, 0, image.width(), image.height()};
    if (source) {
        // Cut to the image here, so that a rectangle reaching past the image's left or top edge
        // still keeps its own top-left corner where the anchor puts it.
        const SDL_Rect whole = from;
        const SDL_Rect wanted{source->x, source->y, source->w, source->h};
        if (!SDL_IntersectRect(&wanted, &whole, &from)) return;
        left += std::int64_t(from.x) - source->x;
        top += std::int64_t(from.y) - source->y;
    }
    constexpr std::int64_t limit = 1 << 30;
    SDL_Rect to{int(std::clamp(left, -limit, limit)), int(std::clamp(top, -limit, limit)), 0, 0};
    surface.mark_drawn();
    // SDL cuts the rectangle to the target's clip rectangle, and never fails on a surface it
    // made itself and that nobody holds locked; a locked one is left as it is.
    SDL_BlitSurface(internal::SdlAccess::prepared_for(image, target), &from, target, &to);
}

void draw_sprite(Surface& surface, const Image& image, const Sprite& sprite, ScreenPos at) {
    draw_image(surface, image, at, sprite.source, sprite.anchor);
}

}  // namespace gfx
