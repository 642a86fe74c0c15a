/** @file A drawing target: the window's surface or an offscreen one. */
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tarvelune/graphics/color.hpp"
#include "tarvelune/graphics/error.hpp"
#include "tarvelune/graphics/rect.hpp"

namespace gfx {

namespace internal {
struct SdlAccess;
}

/// Pixel layouts an offscreen surface can be made with. The window's surface takes whatever the
/// display gives (a depth-16 X server gives RGB565), so drawing never assumes one.
enum class PixelLayout {
    rgb888,  ///< 32 bits a pixel
    rgb565,  ///< 16 bits a pixel
    /// 32 bits a pixel with their opacity, for a picture to be saved rather than shown (see
    /// write_png()): starts transparent, and what is drawn on it keeps its alpha where nothing
    /// lies under it.
    argb8888,
};

/// Pixels to draw on. Moves, never copies; frees its pixels only when it owns them (the
/// window's belong to the window).
class Surface {
public:
    /// An offscreen surface, cleared to black (to transparent, with alpha). Needs no display and no call to start().
    /// Throws gfx::Error when SDL cannot make it.
    static Surface create(int width, int height, PixelLayout layout = PixelLayout::rgb888);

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

    /// The colour and opacity at (x, y): opaque on a surface without alpha; transparent black
    /// outside the surface.
    Rgba pixel_rgba(int x, int y) const;

    /// Whether its pixels have an opacity of their own (PixelLayout::argb8888).
    bool has_alpha() const;

    /// The smallest rectangle holding every pixel that is not wholly transparent: on a surface
    /// without alpha, the whole surface; an empty rectangle when every pixel is transparent.
    Rect drawn_bounds() const;

    /// A new surface of the same layout holding a copy of `area` (cut to the surface), pixel for
    /// pixel; 0 × 0 for an empty area. Throws gfx::Error when SDL cannot make it.
    Surface copy(Rect area) const;

    /// Changes whenever anything is drawn on the surface. A non-zero version belongs to one
    /// surface at one moment, so a surface still at the version a drawing left holds exactly
    /// that drawing. A surface SDL has just made (as it does for a window) is at 0.
    std::uint64_t version() const;

    /// Gives the surface a new version; the drawing code calls it before touching pixels.
    void mark_drawn();

    /// The whole surface: (0, 0, width, height).
    Rect bounds() const { return {0, 0, width(), height()}; }

    /// Limits every drawing operation to `area` (cut to the surface) until the clip is set again;
    /// fill() then fills only the clip.
    void set_clip(Rect area);
    /// Lets drawing reach the whole surface again.
    void clear_clip();
    /// Where drawing may reach now; the whole surface unless set_clip() said otherwise.
    Rect clip() const;

    /// Moves the picture within `area` by (dx, dy): each pixel of `area` (cut to the surface)
    /// whose source, dx columns to the left and dy rows up, lies on the surface takes the colour
    /// the source had before the call; the others keep theirs. Gives the surface a new version.
    /// The clip does not apply.
    void move_pixels(Rect area, int dx, int dy);

    ///@{
    /// What was drawn since the picture was last shown, for showing only that.
    ///
    /// Whoever draws may say where: note_changes(area, since) says that everything drawn from
    /// version `since` up to now lies within `area`. Notes count only as an unbroken chain from
    /// the version last shown, so a drawing nobody noted (or noted from another version) makes
    /// the changes unknown, and the whole surface is shown. changes_known() says whether the
    /// notes account for everything drawn up to the current version; changed_areas() lists them
    /// (possibly none, possibly overlapping); changes_shown() starts a new account at the current
    /// version, once the picture is on the screen.
    void note_changes(Rect area, std::uint64_t since);
    /// The same for a drawing that changed several areas: everything drawn from `since` up to
    /// now lies within their union.
    void note_changes(std::span<const Rect> areas, std::uint64_t since);
    bool changes_known() const;
    std::span<const Rect> changed_areas() const { return _changes; }
    void changes_shown();
    ///@}

private:
    friend struct internal::SdlAccess;  // the graphics layer's own code
    Surface(void* surface, bool owned) : _surface(surface), _owned(owned) {}

    void* _surface = nullptr;            ///< the SDL surface, typed only inside the graphics layer
    bool _owned = false;
    std::vector<Rect> _changes;          ///< see note_changes()
    std::uint64_t _accounted_to = 0;     ///< the version the notes reach
    bool _changes_known = false;         ///< false until an account is started and while unbroken
};

}  // namespace gfx
