/** @file Images loaded from files (PNG and the other formats SDL_image reads), drawn with their alpha. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>

#include "tarvelune/graphics/asset_error.hpp"
#include "tarvelune/graphics/color.hpp"
#include "tarvelune/graphics/rect.hpp"
#include "tarvelune/graphics/screen_pos.hpp"
#include "tarvelune/graphics/surface.hpp"

namespace gfx {

namespace internal {
class ScaledCopies;
class LookCopies;
}  // namespace internal

struct ImageLook;

/// How an image drawn at another size than its own takes its pixels.
enum class Scaling {
    nearest,  ///< each pixel is the source pixel under its centre: sharp, as pixel art wants
    smooth,   ///< each pixel blends the four source pixels nearest its centre (bilinear), alpha weighted
};

/// A point inside an image, counted from its top-left pixel: the pixel that is put on the
/// position an image is drawn at.
struct PixelOffset {
    int x = 0;  ///< to the right
    int y = 0;  ///< downward

    /// Same offset.
    friend constexpr bool operator==(PixelOffset, PixelOffset) = default;
};

/// One picture of an atlas: where it lies in the image, and its anchor inside that rectangle.
/// A game draws every sprite of a grid cell at the cell's anchor point (the top vertex of its
/// tile), so an anchor chosen once puts the picture right in every rotation of the view.
struct Sprite {
    Rect source;         ///< the picture's rectangle in the image
    PixelOffset anchor;  ///< counted from the rectangle's top-left corner

    /// Same rectangle and anchor.
    friend constexpr bool operator==(const Sprite&, const Sprite&) = default;
};

/// Pixels with an alpha channel, ready to be drawn on any surface. Converted once, when made, to
/// 32-bit ARGB; on the first drawing onto a surface it is prepared once more for that surface's
/// format (an opaque image converted to it, one with alpha run-length encoded for it) and kept so
/// until it is drawn on a surface of another format. Moves, never copies. Needs no display and no
/// call to start().
class Image {
public:
    /// The most pixels an image loaded from a file may hold: 8192 × 8192, or any other shape of
    /// as many (256 MiB once loaded), so that no file can make a load take all the memory.
    static constexpr std::int64_t MAX_PIXELS = std::int64_t(8192) * 8192;

    /// Reads the file. Throws AssetError naming the file and the cause when it is missing, a
    /// directory, unreadable, not an image SDL_image can decode (a truncated or corrupt PNG), or
    /// of more than MAX_PIXELS. A PNG or XPM file is refused for the size its header states,
    /// before any pixel is decoded; a file of another format as soon as its decoder asks for
    /// more memory at once than MAX_PIXELS take at 4 bytes each (which decoders do from the
    /// header, before decoding), and one that stays under that (fewer bytes a pixel) once decoded.
    static Image load(const std::filesystem::path& file);

    /// An image of width × height pixels given row by row, top row first. Throws Error when the
    /// size is not positive or `pixels` does not hold exactly width × height of them.
    static Image from_pixels(int width, int height, std::span<const Rgba> pixels);

    ///@{
    /// Takes the other's pixels; the other is left empty.
    Image(Image&& other) noexcept;
    Image& operator=(Image&& other) noexcept;
    ///@}
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image();

    int width() const;   ///< in pixels; 0 for a moved-from image
    int height() const;  ///< in pixels; 0 for a moved-from image

    /// The pixel at (x, y) as stored; transparent black outside the image.
    Rgba pixel(int x, int y) const;

    /// How many resized copies of the image (or of parts of it) are kept for drawing it at
    /// other sizes: one for each source rectangle, size and scaling drawn lately.
    std::size_t scaled_copies() const;

private:
    friend struct internal::SdlAccess;  // the graphics layer's own code
    friend void draw_image_stretched(Surface& surface, const Image& image, Rect destination,
                                     std::optional<Rect> source, Scaling scaling);
    friend void draw_image_look(Surface& surface, const Image& image, Rect destination, std::optional<Rect> source,
                                const ImageLook& look, Scaling scaling);
    explicit Image(void* surface);

    // SDL surfaces, typed only inside the graphics layer.
    void* _surface = nullptr;
    mutable void* _prepared = nullptr;  ///< what is blitted; see internal::SdlAccess::prepared_for()
    mutable std::uint32_t _prepared_format = 0;
    mutable std::unique_ptr<internal::ScaledCopies> _scaled;  ///< made on the first resized drawing
    mutable std::unique_ptr<internal::LookCopies> _looks;     ///< made on the first turned or tinted drawing
};

/// Draws the image, or only its `source` rectangle (cut to the image), so that the pixel
/// `anchor` of that rectangle lands on `at`, rounded to the nearest whole pixel (halves to the
/// right and down). Each pixel is blended by its alpha: out = src × a + dst × (1 - a), in SDL's
/// integer arithmetic for the surface's layout. Clipped to the surface's clip rectangle; a
/// position that is NaN draws nothing.
void draw_image(Surface& surface, const Image& image, ScreenPos at, std::optional<Rect> source = std::nullopt,
                PixelOffset anchor = {});

/// Draws one sprite of an atlas with its anchor on `at`; the same as draw_image() with the
/// sprite's rectangle and anchor.
void draw_sprite(Surface& surface, const Image& image, const Sprite& sprite, ScreenPos at);

/// Draws the image's `source` rectangle (cut to the image; the whole image when none) resized
/// to fill `destination`, then blended by its alpha as draw_image() blends. With
/// Scaling::nearest, destination pixel (i, j) from the rectangle's top-left takes source pixel
/// (i × 2 + 1) × w ÷ (W × 2), rounded down, across (and the same down), for a w-pixel source
/// drawn W pixels wide: the pixel under its centre, exactly, so that twice the size doubles
/// every pixel and half the size takes every other one. The resized copy is made on the first
/// such drawing and kept with the image, one for each source rectangle, size and scaling, so
/// drawing it again costs what drawing an image of that size does; the copies least lately
/// drawn are let go once they hold more than 16 Mi pixels. A destination of that rectangle's
/// own size is draw_image(). Nothing is drawn for an empty rectangle.
void draw_image_stretched(Surface& surface, const Image& image, Rect destination,
                          std::optional<Rect> source = std::nullopt, Scaling scaling = Scaling::nearest);

/// Draws the image, or only its `source` rectangle, `scale` times its size, so that the point
/// `anchor` of that rectangle (scaled with it) lands on `at`: the rectangle's edges, at
/// at - anchor × scale and that plus its size × scale, are each rounded to the nearest whole
/// pixel (halves, and what lies within a millionth of a pixel under one, to the right and
/// down), and the rectangle is drawn stretched between them (draw_image_stretched()). Images
/// drawn side by side at their real positions therefore meet without a gap or an overlap at
/// any scale, though each works out the edge they share from its own position. At scale 1 it is draw_image(); a scale that is not
/// a positive number draws nothing.
void draw_image_scaled(Surface& surface, const Image& image, ScreenPos at, double scale,
                       std::optional<Rect> source = std::nullopt, PixelOffset anchor = {},
                       Scaling scaling = Scaling::nearest);

/// Draws one sprite of an atlas `scale` times its size with its anchor on `at`: a draw hook
/// passes the projection's zoom, so that the sprite sits on its tile at every zoom. The same as
/// draw_image_scaled() with the sprite's rectangle and anchor.
void draw_sprite(Surface& surface, const Image& image, const Sprite& sprite, ScreenPos at, double scale,
                 Scaling scaling = Scaling::nearest);

/// How an image is turned and coloured as it is drawn: the flips of a map's cell, and the
/// opacity and tint of its layer, as the map editor draws them.
struct ImageLook {
    bool flip_horizontal = false;  ///< mirrored left to right
    bool flip_vertical = false;    ///< mirrored top to bottom
    /// Mirrored across its top-left to bottom-right diagonal (x and y swapped), before the two
    /// other flips, so that with them it gives the quarter turns: the picture is then as wide as
    /// the source is high, and as high as it is wide.
    bool flip_diagonal = false;
    /// The map editor's tint: each pixel's colour, as it would show over white, multiplied by
    /// the tint's colour, and its alpha by the tint's alpha. None leaves the colours as they are.
    std::optional<Rgba> tint{};
    /// 0 to 1: multiplies every pixel's alpha, in 256ths cut down to 255ths as the editor does
    /// (0.6 makes an opaque pixel's alpha 152).
    double opacity = 1.0;

    /// Whether it changes nothing: no flip, no tint, opacity 1.
    bool plain() const { return !flip_horizontal && !flip_vertical && !flip_diagonal && !tint && opacity >= 1.0; }

    /// Same look.
    friend bool operator==(const ImageLook&, const ImageLook&) = default;
};

/// Draws the image's `source` rectangle (the whole image when none; nothing when it reaches
/// past the image), turned and coloured by `look`, resized to fill `destination` (resized as draw_image_stretched()
/// does, after the turn). On a surface with alpha (PixelLayout::argb8888) it is blended as the
/// map editor blends: the colours premultiplied by their alpha in 8 bits, then laid over the
/// surface's pixels by the look's opacity, each pixel keeping its own colour and opacity as that
/// blend gives them, so a picture drawn on a transparent surface keeps its alpha. On a window's
/// surface, which has none, SDL's blitter blends it, within a unit or two of that and at SDL's
/// speed; an opaque pixel at full opacity is the same either way. The turned, tinted and
/// resized copy is made on the first such drawing and kept with the image, one for each source
/// rectangle, size, flips, tint and scaling. A plain look on a surface without alpha is
/// draw_image_stretched(). Clipped to the surface's clip rectangle; nothing is drawn for an
/// empty rectangle or an opacity of 0 or less.
void draw_image_look(Surface& surface, const Image& image, Rect destination, std::optional<Rect> source,
                     const ImageLook& look, Scaling scaling = Scaling::nearest);

}  // namespace gfx
