/** @file Text in a TrueType or OpenType font, found by family through fontconfig or opened by file. */
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "tarvelune/graphics/asset_error.hpp"
#include "tarvelune/graphics/color.hpp"
#include "tarvelune/graphics/screen_pos.hpp"
#include "tarvelune/graphics/surface.hpp"

namespace gfx {

/// The box a line of text takes, in pixels.
struct TextSize {
    int width = 0;   ///< from the left of the first glyph to the advance of the last
    int height = 0;  ///< the font's line height at that size, the same for every line

    /// Same width and height.
    friend constexpr bool operator==(TextSize, TextSize) = default;
};

/// Which point along a line's box stands on the position the line is drawn at.
enum class TextAlign {
    left,    ///< the box's left edge: the line runs to the right of it
    centre,  ///< the box's middle: the line is centred on it
    right,   ///< the box's right edge: the line ends at it
};

/// A font face, drawn at any size, given in pixels to the em (a line is a little taller: see
/// measure()). Lines it has drawn are kept, rendered, per size, colour
/// and text (the most recent few hundred), so a line redrawn every frame is only copied onto
/// the surface. Moves, never copies. Needs no display and no call to start().
class Font {
public:
    /// The installed font of that fontconfig family, such as "DejaVu Sans"; a fontconfig pattern
    /// also chooses the style ("DejaVu Sans:bold"). Throws AssetError naming the family when the
    /// system has no font of it (fontconfig's nearest match of another family is not taken), when
    /// the name holds no family ("" or ":bold", which would be fontconfig's default font), or when
    /// the file it names cannot be opened.
    static Font find(std::string_view family);

    /// The font in that file (TrueType, OpenType). Throws AssetError naming the file and what the
    /// file system or SDL_ttf said.
    static Font open(const std::filesystem::path& file);

    ///@{
    /// Takes the other's face and cache; the other is left empty.
    Font(Font&& other) noexcept;
    Font& operator=(Font&& other) noexcept;
    ///@}
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    ~Font();

    /// The file the face was read from.
    const std::filesystem::path& file() const;

    /// The box `text` (UTF-8, one line) takes at `size` pixels: its width, and the font's line
    /// height. {0, 0} for a size below 1 or a moved-from font; an empty text is 0 wide.
    /// Throws Error when SDL_ttf cannot measure it.
    TextSize measure(std::string_view text, int size) const;

private:
    friend void draw_text(Surface& surface, const Font& font, std::string_view text, ScreenPos at, Color color,
                          int size);
    friend void draw_text(Surface& surface, const Font& font, std::string_view text, ScreenPos at, Color color,
                          int size, TextAlign align);

    struct Face;
    explicit Font(std::unique_ptr<Face> face);
    static std::unique_ptr<Face> _open_face(const std::filesystem::path& file, const std::string& asked);

    std::unique_ptr<Face> _face;
};

/// Draws `text` (UTF-8, one line) at `size` pixels so that the top-left corner of its box (see
/// Font::measure()) lands on `at`, rounded to the nearest whole pixel. The glyphs' edges are
/// blended onto the surface by their coverage; clipped to the surface's clip rectangle like every
/// other drawing. Nothing for an empty text or a size below 1. Throws Error when SDL_ttf cannot
/// render it.
void draw_text(Surface& surface, const Font& font, std::string_view text, ScreenPos at, Color color, int size);

/// Draws `text` as the draw_text() above does, with `at` the top of its box's left edge, middle
/// or right edge, as `align` says: centred or right-aligned text, a score in a window's corner, a
/// title over the middle of the screen, without measuring it first. The box's left edge goes to
/// at.x, at.x - width / 2 or at.x - width, with the width the line is drawn with (the one
/// Font::measure() gives), and is then rounded as the other draw_text() rounds it:
///
///     gfx::draw_text(surface, font, "Paused", {surface.width() / 2.0, 300}, white, 32, gfx::TextAlign::centre);
void draw_text(Surface& surface, const Font& font, std::string_view text, ScreenPos at, Color color, int size,
               TextAlign align);

}  // namespace gfx
