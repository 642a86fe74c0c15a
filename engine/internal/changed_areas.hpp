/** @file The rectangles a kept picture draws again, gathered into few: each one drawn costs a
 * pass over what may reach it, so many small ones side by side are cheaper as one. */
#pragma once

#include <vector>

#include "tarvelune/graphics/rect.hpp"

namespace engine::internal {

/// Replaces `areas` by fewer rectangles, none of which overlap, that cover every pixel they
/// covered: those that overlap are joined, those that nearly touch where the join covers little
/// more than they did, and many are first gathered row band by row band. The empty ones are
/// dropped.
void gather_areas(std::vector<gfx::Rect>& areas);

}  // namespace engine::internal
