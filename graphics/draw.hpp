/** @file Drawing shapes on a surface, in solid colour or blended by an opacity. Everything outside the surface is clipped, never an error. */
#pragma once

#include <concepts>
#include <span>

#include "tarvelune/graphics/color.hpp"
#include "tarvelune/graphics/screen_pos.hpp"
#include "tarvelune/graphics/surface.hpp"

namespace gfx {

/// The whole surface takes the colour.
void fill(Surface& surface, Color color);

/// The polygon's inside and its edges: every pixel whose centre (the pixel's whole-number
/// coordinates) lies inside the polygon or on its boundary.
void fill_polygon(Surface& surface, Color color, std::span<const ScreenPos> points);

/// Whether fill_polygon() with these points paints the pixel (x, y) of a surface that holds it:
/// the filler's own arithmetic asked of one pixel, so that "the shape under the pointer" is the
/// shape drawn there, edges and rounding included.
bool fill_polygon_covers(std::span<const ScreenPos> points, int x, int y);

/// A closed line through the points, last back to first. Each segment is a Bresenham line
/// between the rounded vertices, both ends included.
void draw_polygon(Surface& surface, Color color, std::span<const ScreenPos> points, int width = 1);

/// The axis-aligned rectangle of that size; nothing when width or height is not positive.
void fill_rect(Surface& surface, Color color, int left, int top, int width, int height);

/// The pixels within `radius` of the centre: (x - cx)² + (y - cy)² <= radius².
void fill_circle(Surface& surface, Color color, int cx, int cy, int radius);

namespace internal {
void fill_blended(Surface& surface, Rgba color);
void fill_polygon_blended(Surface& surface, Rgba color, std::span<const ScreenPos> points);
void draw_polygon_blended(Surface& surface, Rgba color, std::span<const ScreenPos> points, int width);
void fill_rect_blended(Surface& surface, Rgba color, int left, int top, int width, int height);
void fill_circle_blended(Surface& surface, Rgba color, int cx, int cy, int radius);
}  // namespace internal

/// @name Shapes in a colour with its opacity
/// The same shapes, on the same pixels, in a gfx::Rgba: a translucent panel under a line of
/// text, a shadow, a highlight over a tile. Each pixel the solid shape would paint is blended
/// once with what lies under it, channel by channel: out = (colour × a + under × (255 - a) +
/// 127) / 255, the colour under it read back as Surface::pixel() reads it. An opacity of 255 is
/// the solid shape, pixel for pixel; 0 draws nothing. On a surface whose pixels have an
/// opacity of their own, the colour goes over each pixel by the usual "over" rule, so where it
/// covers nothing it keeps its own opacity.
///
///     gfx::fill_rect(surface, gfx::Rgba{0, 0, 0, 160}, 20, 20, 300, 40);  // a dark glass panel
///
/// They are templates only so that a colour in braces, `{r, g, b}`, still means the solid
/// Color: give the colour as a gfx::Rgba, named or written `gfx::Rgba{r, g, b, a}`.
///@{

/// fill() blended: the whole surface (its clip) under a veil.
template <std::same_as<Rgba> C>
void fill(Surface& surface, C color) {
    internal::fill_blended(surface, color);
}

/// fill_polygon() blended.
template <std::same_as<Rgba> C>
void fill_polygon(Surface& surface, C color, std::span<const ScreenPos> points) {
    internal::fill_polygon_blended(surface, color, points);
}

/// draw_polygon() blended; where the segments of the line meet or cross, a pixel is blended once.
template <std::same_as<Rgba> C>
void draw_polygon(Surface& surface, C color, std::span<const ScreenPos> points, int width = 1) {
    internal::draw_polygon_blended(surface, color, points, width);
}

/// fill_rect() blended.
template <std::same_as<Rgba> C>
void fill_rect(Surface& surface, C color, int left, int top, int width, int height) {
    internal::fill_rect_blended(surface, color, left, top, width, height);
}

/// fill_circle() blended.
template <std::same_as<Rgba> C>
void fill_circle(Surface& surface, C color, int cx, int cy, int radius) {
    internal::fill_circle_blended(surface, color, cx, cy, radius);
}

///@}

}  // namespace gfx
