#include "tarvelune/graphics/surface.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include "tarvelune/graphics/error.hpp"

namespace gfx {

Surface Surface::create(int width, int height, PixelLayout layout) {
    const bool wide = layout == PixelLayout::rgb888;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(
        0, width, height, wide ? 32 : 16, wide ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGB565);
    if (surface == nullptr) throw Error(SDL_GetError());
    // SDL zeroes new pixels already, but black is part of the promise, not an accident of SDL.
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    return Surface(surface, true);
}

Surface Surface::borrow(SDL_Surface* surface) { return Surface(surface, false); }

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
        if (_owned) SDL_FreeSurface(_surface);
        _surface = std::exchange(other._surface, nullptr);
        _owned = std::exchange(other._owned, false);
        _changes = std::move(other._changes);
        other._changes.clear();
        _accounted_to = std::exchange(other._accounted_to, 0);
        _changes_known = std::exchange(other._changes_known, false);
    }
    return *this;
}

Surface::~Surface() {
    if (_owned) SDL_FreeSurface(_surface);
}

// The version lives in the SDL surface's own user field, which SDL leaves to the program, so it
// stays with the pixels when the window's surface is wrapped anew each frame, and a surface SDL
// makes afresh starts without one.
std::uint64_t Surface::version() const {
    return _surface ? static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(_surface->userdata)) : 0;
}

void Surface::mark_drawn() {
    static std::uint64_t last_version = 0;
    if (_surface) _surface->userdata = reinterpret_cast<void*>(static_cast<std::uintptr_t>(++last_version));
}

void Surface::set_clip(Rect area) {
    if (_surface == nullptr) return;
    const Rect cut = intersection(area, bounds());
    const SDL_Rect rect{cut.x, cut.y, cut.w, cut.h};
    SDL_SetClipRect(_surface, &rect);
}

void Surface::clear_clip() {
    if (_surface != nullptr) SDL_SetClipRect(_surface, nullptr);
}

Rect Surface::clip() const {
    if (_surface == nullptr) return {};
    const SDL_Rect& c = _surface->clip_rect;
    return {c.x, c.y, c.w, c.h};
}

void Surface::move_pixels(Rect area, int dx, int dy) {
    if (_surface == nullptr || _surface->format == nullptr) return;
    const Rect whole = bounds();
    // No pixel keeps a source on the surface once the step is as long as the surface.
    if (std::abs(std::int64_t(dx)) >= whole.w || std::abs(std::int64_t(dy)) >= whole.h) return;
    // The pixels whose source lies on the surface: those of the surface shifted by the step.
    const Rect moved{dx, dy, whole.w, whole.h};
    const Rect to = intersection(intersection(area, whole), moved);
    if (to.empty()) return;
    const bool must_lock = SDL_MUSTLOCK(_surface);
    if (must_lock && SDL_LockSurface(_surface) != 0) return;
    if (_surface->pixels != nullptr) {
        mark_drawn();
        auto* pixels = static_cast<std::uint8_t*>(_surface->pixels);
        const std::ptrdiff_t pitch = _surface->pitch;
        const std::ptrdiff_t bytes = _surface->format->BytesPerPixel;
        const std::size_t length = std::size_t(to.w) * std::size_t(bytes);
        const auto row = [&](int y) {
            std::uint8_t* target = pixels + y * pitch + to.x * bytes;
            std::memmove(target, target - dy * pitch - dx * bytes, length);
        };
        // Rows are taken in the order that reads each source row before it is written over.
        if (dy > 0) {
            for (int y = to.y + to.h - 1; y >= to.y; --y) row(y);
        } else {
            for (int y = to.y; y < to.y + to.h; ++y) row(y);
        }
    }
    if (must_lock) SDL_UnlockSurface(_surface);
}

void Surface::note_changes(Rect area, std::uint64_t since) {
    if (!_changes_known || since != _accounted_to) {
        _changes_known = false;
        return;
    }
    if (!area.empty()) _changes.push_back(area);
    _accounted_to = version();
}

void Surface::note_changes(std::span<const Rect> areas, std::uint64_t since) {
    if (!_changes_known || since != _accounted_to) {
        _changes_known = false;
        return;
    }
    for (const Rect area : areas)
        if (!area.empty()) _changes.push_back(area);
    _accounted_to = version();
}

bool Surface::changes_known() const { return _changes_known && _accounted_to == version(); }

void Surface::changes_shown() {
    _changes.clear();
    _accounted_to = version();
    _changes_known = true;
}

int Surface::width() const { return _surface ? _surface->w : 0; }

int Surface::height() const { return _surface ? _surface->h : 0; }

Color Surface::pixel(int x, int y) const {
    if (_surface == nullptr || x < 0 || y < 0 || x >= _surface->w || y >= _surface->h) return {};
    const bool must_lock = SDL_MUSTLOCK(_surface);
    if (must_lock && SDL_LockSurface(_surface) != 0) return {};
    Color color;
    const SDL_PixelFormat* format = _surface->format;
    const int bytes = format->BytesPerPixel;
    if (_surface->pixels != nullptr && format->BitsPerPixel >= 8 && bytes >= 1 && bytes <= 4) {
        const auto* at = static_cast<const std::uint8_t*>(_surface->pixels) +
                         static_cast<std::ptrdiff_t>(y) * _surface->pitch +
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
        SDL_GetRGB(value, format, &color.r, &color.g, &color.b);
    }
    if (must_lock) SDL_UnlockSurface(_surface);
    return color;
}

}  // namespace gfx
