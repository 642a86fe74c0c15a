/** @file Solid-colour drawing on a surface. Everything outside the surface is clipped, never an error. */
#pragma once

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

}  // namespace gfx
