/** @file The values Tiled writes in its attributes and members, spelled the same in both formats. */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tarvelune/engine/map_object.hpp"
#include "tarvelune/engine/tile_map.hpp"
#include "tarvelune/engine/tileset.hpp"
#include "tarvelune/graphics/image.hpp"

namespace maps::internal {

/// A colour as "#AARRGGBB" or "#RRGGBB" (opaque), the '#' optional, hex digits in either case;
/// nothing for "". Throws Refusal for anything else.
std::optional<gfx::Rgba> parse_color(std::string_view text);

/// A whole number in decimal, with an optional sign. Throws Refusal when it is not one, or is
/// outside `least`..`most`.
std::int64_t parse_integer(std::string_view text, std::int64_t least, std::int64_t most);

/// A finite real in decimal, exponents allowed. Throws Refusal for anything else.
double parse_real(std::string_view text);

/// "1" or "true", "0" or "false". Throws Refusal for anything else.
bool parse_bool(std::string_view text);

/// Throws Refusal unless `orientation` is "isometric": the message names the one given.
void check_orientation(std::string_view orientation);

/// "right-down" (also for ""), "right-up", "left-down" or "left-up". Throws Refusal otherwise.
engine::RenderOrder parse_render_order(std::string_view text);

/// "topdown" (also for "") or "index". Throws Refusal otherwise.
engine::ObjectOrder parse_object_order(std::string_view text);

/// "unspecified" (also for ""), "topleft", "top", ..., "bottomright". Throws Refusal otherwise.
engine::ObjectAlignment parse_alignment(std::string_view text);

/// A text's "halign": "left" (also for ""), "center", "right" or "justify". Throws Refusal otherwise.
engine::HorizontalAlignment parse_horizontal(std::string_view text);

/// A text's "valign": "top" (also for ""), "center" or "bottom". Throws Refusal otherwise.
engine::VerticalAlignment parse_vertical(std::string_view text);

/// Shows a value of the file in a message: quoted, cut when long, control characters escaped.
std::string in_quotes(std::string_view text);

}  // namespace maps::internal
