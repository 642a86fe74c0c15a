/** @file A drawing target: the window's surface or an offscreen one. */
#pragma once

#include <cstdint>

#include "tarvelune/graphics/color.hpp"

struct SDL_Surface;

namespace gfx {

/// Pixel layouts an offscreen surface can be made with. The window's surface takes whatever the
/// display gives (a depth-16 X server gives RGB565), so drawing never assumes one.
enum class PixelLayout {
    rgb888,  ///< 32 bits a pixel
    rgb565,  ///< 16 bits a pixel
};

/// Pixels to draw on. Moves, never copies; frees the SDL surface only when it owns it.
class Surface {
public:
    /// An offscreen surface, cleared to black. Needs no display and no call to start().
    /// Throws gfx::Error when SDL cannot make it.
    static Surface create(int width, int height, PixelLayout layout = PixelLayout::rgb888);

    /// Wraps a surface that SDL owns (the window's); the wrapper never frees it.
    static Surface borrow(SDL_Surface* surface);

    ///@{
    /// Takes the other's surface; the other is left empty.
    Surface(Surface&& other) noexcept;
    Surface& operator=(Surface&& other) noexcept;
    ///@}
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    ~Surface();

    int width() const;   ///< in pixels
    int height() const;  ///< in pixels

    /// The colour at (x, y), read back through the surface's own pixel format
    /// (so on RGB565 it is the colour as stored, with its low bits lost).
    Color pixel(int x, int y) const;

    /// Changes whenever anything is drawn on the surface. A non-zero version belongs to one
    /// surface at one moment, so a surface still at the version a drawing left holds exactly
    /// that drawing. A surface SDL has just made (as it does for a window) is at 0.
    std::uint64_t version() const;

    /// Gives the surface a new version; the drawing code calls it before touching pixels.
    void mark_drawn();

    /// The SDL surface underneath; for the graphics layer's own code.
    SDL_Surface* sdl() const { return _surface; }

private:
    Surface(SDL_Surface* surface, bool owned) : _surface(surface), _owned(owned) {}

    SDL_Surface* _surface = nullptr;
    bool _owned = false;
};

}  // namespace gfx
