/*
 * Wraps an SDL surface as a movable pixel buffer that can be clipped, shifted, copied and read
 * back, and that keeps track of what was drawn on it. A drawing gives the surface a new version
 * through mark_drawn(), then reports where it drew with note_changes(), passing the version it
 * started from. changes_known() compares that account with the current version, and
 * changes_shown() restarts it once the picture is displayed. After a move the source holds no SDL
 * surface, so its size is 0 × 0 and its version 0.
 */
#include "tarvelune/graphics/surface.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include "internal/sdl_access.hpp"
#include "tarvelune/graphics/error.hpp"

namespace gfx {
namespace {

SDL_Surface* sdl(const Surface& surface) { return internal::SdlAccess::sdl(surface); }

}  // namespace

Surface Surface::create(int width, int height, PixelLayout layout) {
    const Uint32 format = layout == PixelLayout::rgb888   ? SDL_PIXELFORMAT_RGB888
                          : layout == PixelLayout::rgb565 ? SDL_PIXELFORMAT_RGB565
                                                          : SDL_PIXELFORMAT_ARGB8888;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 0, format);
    if (surface == nullptr) throw Error(SDL_GetError());
    // SDL zeroes new pixels already, but black (or transparent) is part of the promise, not an
    // accident of SDL.
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 0, 0, 0, 0));
    // The result owns the SDL surface from here on. Nothing has marked it drawn, so its version is
    // still 0.
    return Surface(surface, true);
}

// The notes travel with the pixels they describe. The source gives up ownership too, so its
// destructor frees nothing.
Surface::Surface(Surface&& other) noexcept
    : _surface(std::exchange(other._surface, nullptr)),
      _owned(std::exchange(other._owned, false)),
      _changes(std::move(other._changes)),
      _accounted_to(std::exchange(other._accounted_to, 0)),
      _changes_known(std::exchange(other._changes_known, false)) {
    other._changes.clear();
}

Surface& Surface::operator=(Surface&& other) noexcept {
    if (this != &other) {
        // The old pixels go before the pointer to them is overwritten. Without the self-check
        // above, assigning a surface to itself would free the pixels it goes on using.
        if (_owned) SDL_FreeSurface(sdl(*this));
        _surface = std::exchange(other._surface, nullptr);
        _owned = std::exchange(other._owned, false);
        _changes = std::move(other._changes);
        // A vector that was moved from by assignment may hold anything, so it is emptied
        // explicitly.
        other._changes.clear();
        _accounted_to = std::exchange(other._accounted_to, 0);
        _changes_known = std::exchange(other._changes_known, false);
    }
    return *this;
}

Surface::~Surface() {
    if (_owned) SDL_FreeSurface(sdl(*this));
}

// The version lives in the SDL surface's own user field, which SDL leaves to the program, so it
// stays with the pixels when the window's surface is wrapped anew each frame, and a surface SDL
// makes afresh starts without one.
std::uint64_t Surface::version() const {
    SDL_Surface* const raw = sdl(*this);
    // The pointer field carries the number itself, not an address, and must not be dereferenced.
    return raw ? static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(raw->userdata)) : 0;
}

void Surface::mark_drawn() {
    SDL_Surface* const raw = sdl(*this);
    // One counter serves all surfaces: marking A, then B, then A again gives 1, 2 and 3. It is
    // raised before use, so 0 stays for a surface never marked.
    static std::uint64_t last_version = 0;
    if (raw) raw->userdata = reinterpret_cast<void*>(static_cast<std::uintptr_t>(++last_version));
}

void Surface::set_clip(Rect area) {
    SDL_Surface* const raw = sdl(*this);
    if (raw == nullptr) return;
    const Rect cut = intersection(area, bounds());
    const SDL_Rect rect{cut.x, cut.y, cut.w, cut.h};
    SDL_SetClipRect(raw, &rect);
}

void Surface::clear_clip() {
    SDL_Surface* const raw = sdl(*this);
    if (raw != nullptr) SDL_SetClipRect(raw, nullptr);
}

Rect Surface::clip() const {
    SDL_Surface* const raw = sdl(*this);
    if (raw == nullptr) return {};
    const SDL_Rect& c = raw->clip_rect;
    return {c.x, c.y, c.w, c.h};
}

// The area is not noted here: a caller that wants changes_known() to stay true takes version()
// before the call and passes it to note_changes() afterwards. The steps are widened before
// std::abs because the lowest int has no positive counterpart.
void Surface::move_pixels(Rect area, int dx, int dy) {
    SDL_Surface* const raw = sdl(*this);
    if (raw == nullptr || raw->format == nullptr) return;
    const Rect whole = bounds();
    // No pixel keeps a source on the surface once the step is as long as the surface.
    if (std::abs(std::int64_t(dx)) >= whole.w || std::abs(std::int64_t(dy)) >= whole.h) return;
    // The pixels whose source lies on the surface: those of the surface shifted by the step.
    const Rect moved{dx, dy, whole.w, whole.h};
    // On a 10 × 10 surface moved whole by dx = 3, dy = 0, this leaves columns 3 to 9, which read
    // columns 0 to 6; columns 0 to 2 keep their pixels.
    const Rect to = intersection(intersection(area, whole), moved);
    if (to.empty()) return;
    const bool must_lock = SDL_MUSTLOCK(raw);
    if (must_lock && SDL_LockSurface(raw) != 0) return;
    if (raw->pixels != nullptr) {
        mark_drawn();
        auto* pixels = static_cast<std::uint8_t*>(raw->pixels);
        const std::ptrdiff_t pitch = raw->pitch;
        const std::ptrdiff_t bytes = raw->format->BytesPerPixel;
        const std::size_t length = std::size_t(to.w) * std::size_t(bytes);
        const auto row = [&](int y) {
            std::uint8_t* target = pixels + y * pitch + to.x * bytes;
            // With dy = 0 the source and target lie in the same row and may overlap, which memmove
            // allows and memcpy does not.
            std::memmove(target, target - dy * pitch - dx * bytes, length);
        };
        // Rows are taken in the order that reads each source row before it is written over.
        if (dy > 0) {
            // With dy = 2 on ten rows, row 9 takes row 7 before row 7 itself takes row 5.
            for (int y = to.y + to.h - 1; y >= to.y; --y) row(y);
        } else {
            for (int y = to.y; y < to.y + to.h; ++y) row(y);
        }
    }
    if (must_lock) SDL_UnlockSurface(raw);
}

// If version 5 was shown and a drawing brought it to 7, a note since 5 moves the account to 7. A
// later note since 8 leaves a gap and breaks it until changes_shown(). The rectangles stay listed
// after a break, so they mean something only while changes_known() holds.
void Surface::note_changes(Rect area, std::uint64_t since) {
    if (!_changes_known || since != _accounted_to) {
        _changes_known = false;
        return;
    }
    // An empty area adds no rectangle, yet the account still advances.
    if (!area.empty()) _changes.push_back(area);
    _accounted_to = version();
}

// The chain is checked once for the whole list. Noting the areas one by one with the same `since`
// would break it at the second, as the first already moves the account on.
void Surface::note_changes(std::span<const Rect> areas, std::uint64_t since) {
    if (!_changes_known || since != _accounted_to) {
        _changes_known = false;
        return;
    }
    for (const Rect area : areas)
        if (!area.empty()) _changes.push_back(area);
    _accounted_to = version();
}

// The second test catches a drawing made after the last note.
bool Surface::changes_known() const { return _changes_known && _accounted_to == version(); }

void Surface::changes_shown() {
    _changes.clear();
    _accounted_to = version();
    _changes_known = true;
}

int Surface::width() const {
    const SDL_Surface* const raw = sdl(*this);
    return raw ? raw->w : 0;
}

int Surface::height() const {
    const SDL_Surface* const raw = sdl(*this);
    return raw ? raw->h : 0;
}

Color Surface::pixel(int x, int y) const {
    const Rgba c = pixel_rgba(x, y);
    return {c.r, c.g, c.b};
}

bool Surface::has_alpha() const {
    const SDL_Surface* const raw = sdl(*this);
    return raw != nullptr && raw->format->Amask != 0;
}

Rect Surface::drawn_bounds() const {
    SDL_Surface* const raw = sdl(*this);
    if (raw == nullptr) return {};
    if (!has_alpha() || raw->format->BytesPerPixel != 4) return bounds();
    const Uint32 mask = raw->format->Amask;
    // The bounds start inside out, so the first visible pixel sets all four; x1 still at -1 after
    // the scan means none was found.
    int x0 = raw->w, y0 = raw->h, x1 = -1, y1 = -1;
    const bool must_lock = SDL_MUSTLOCK(raw);
    // When the pixels cannot be read, the whole surface is the answer that leaves nothing out.
    if (must_lock && SDL_LockSurface(raw) != 0) return bounds();
    for (int y = 0; y < raw->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(raw->pixels) +
                                                          static_cast<std::ptrdiff_t>(y) * raw->pitch);
        for (int x = 0; x < raw->w; ++x) {
            if ((row[x] & mask) == 0) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = y;
        }
    }
    if (must_lock) SDL_UnlockSurface(raw);
    if (x1 < 0) return {};
    // Both ends are inclusive: columns 2 to 5 make a width of 4.
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

Surface Surface::copy(Rect area) const {
    const SDL_Surface* const raw = sdl(*this);
    const Rect cut = intersection(area, bounds());
    SDL_Surface* out =
        SDL_CreateRGBSurfaceWithFormat(0, cut.w, cut.h, 0, raw ? raw->format->format : Uint32(SDL_PIXELFORMAT_RGB888));
    if (out == nullptr) throw Error(SDL_GetError());
    // An empty surface has 0 × 0 bounds, so this test also keeps a null `raw` from being used
    // below.
    if (!cut.empty()) {
        // A plain copy of the bytes: no blending, whatever the layouts' alpha.
        const int bytes = raw->format->BytesPerPixel;
        // Rows are copied singly because the two surfaces may differ in pitch.
        for (int y = 0; y < cut.h; ++y)
            std::memcpy(static_cast<Uint8*>(out->pixels) + static_cast<std::ptrdiff_t>(y) * out->pitch,
                        static_cast<const Uint8*>(raw->pixels) + static_cast<std::ptrdiff_t>(cut.y + y) * raw->pitch +
                            static_cast<std::ptrdiff_t>(cut.x) * bytes,
                        static_cast<std::size_t>(cut.w) * static_cast<std::size_t>(bytes));
    }
    Surface copied(out, true);
    copied.mark_drawn();
    return copied;
}

Rgba Surface::pixel_rgba(int x, int y) const {
    SDL_Surface* const raw = sdl(*this);
    if (raw == nullptr || x < 0 || y < 0 || x >= raw->w || y >= raw->h) return {};
    const bool must_lock = SDL_MUSTLOCK(raw);
    if (must_lock && SDL_LockSurface(raw) != 0) return {};
    Rgba color;
    const SDL_PixelFormat* format = raw->format;
    const int bytes = format->BytesPerPixel;
    // Below 8 bits, several pixels share a byte and could not be addressed this way; such formats
    // give the default colour.
    if (raw->pixels != nullptr && format->BitsPerPixel >= 8 && bytes >= 1 && bytes <= 4) {
        const auto* at = static_cast<const std::uint8_t*>(raw->pixels) +
                         static_cast<std::ptrdiff_t>(y) * raw->pitch +
                         static_cast<std::ptrdiff_t>(x) * bytes;
        Uint32 value = 0;
        switch (bytes) {
        case 1: value = *at; break;
        case 2: { Uint16 v; std::memcpy(&v, at, 2); value = v; break; }
        case 3:
            // Three-byte pixels are stored in the machine's byte order.
            value = SDL_BYTEORDER == SDL_LIL_ENDIAN
                        ? Uint32(at[0]) | Uint32(at[1]) << 8 | Uint32(at[2]) << 16
                        : Uint32(at[0]) << 16 | Uint32(at[1]) << 8 | Uint32(at[2]);
            break;
        default: std::memcpy(&value, at, 4); break;
        }
        // SDL widens narrow channels to the full range, so a 5-bit 31 reads as 255, and gives
        // alpha 255 where the format has none.
        SDL_GetRGBA(value, format, &color.r, &color.g, &color.b, &color.a);
    }
    if (must_lock) SDL_UnlockSurface(raw);
    return color;
}

}  // namespace gfx
