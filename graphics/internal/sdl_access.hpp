/** @file The SDL surface under a gfx::Surface or a gfx::Image: for the graphics layer's own code and the project's tests, never for a game. */
#pragma once

#include <string>

#include "tarvelune/graphics/image.hpp"
#include "tarvelune/graphics/surface.hpp"

struct SDL_Surface;

namespace gfx::internal {

/// The one door into the SDL side of surfaces and images. The public headers keep the pointers
/// untyped, so that a game including them never sees SDL; they are typed again only here.
struct SdlAccess {
    static SDL_Surface* sdl(const Surface& surface) { return static_cast<SDL_Surface*>(surface._surface); }
    static Surface borrow(SDL_Surface* surface) { return Surface(surface, false); }
    static SDL_Surface* sdl(const Image& image) { return static_cast<SDL_Surface*>(image._surface); }
    static Image adopt(SDL_Surface* surface, const std::string& name);
    static SDL_Surface* prepared_for(const Image& image, const SDL_Surface* target);
};

/// The SDL surface underneath; null for a moved-from surface.
inline SDL_Surface* sdl_surface(const Surface& surface) { return SdlAccess::sdl(surface); }

/// Wraps a surface that SDL owns (the window's); the wrapper never frees it.
inline Surface borrow_surface(SDL_Surface* surface) { return SdlAccess::borrow(surface); }

/// The image's own pixels, in 32-bit ARGB; null for a moved-from image.
inline SDL_Surface* sdl_surface(const Image& image) { return SdlAccess::sdl(image); }

/// Takes ownership of a surface the graphics layer made (rendered text, say), converting it to
/// the images' format when it has another. Throws AssetError naming `name` when the surface is
/// null or cannot be converted.
inline Image adopt_surface(SDL_Surface* surface, const std::string& name) { return SdlAccess::adopt(surface, name); }

}  // namespace gfx::internal
