/** @file The sides of raised ground: where a cell stands higher than its neighbours in front, the faces that fall from its top to theirs. */
#pragma once

#include <array>
#include <functional>

#include "tarvelune/engine/iso_math.hpp"
#include "tarvelune/graphics/color.hpp"
#include "tarvelune/graphics/screen_pos.hpp"
#include "tarvelune/graphics/surface.hpp"

namespace engine {

/// How far a cell's ground falls at the two edges of its top the view shows in front, in levels:
/// to the top of the neighbour across its lower left edge, and of the one across its lower right
/// edge. 0 where the neighbour stands as high or higher, and no side shows there.
struct SideDrops {
    double left = 0;   ///< at the top's lower left edge
    double right = 0;  ///< at the top's lower right edge

    /// Same drops.
    friend constexpr bool operator==(SideDrops, SideDrops) = default;
};

/// The drops of cell (x, y) in `iso`'s current orientation, `level(x, y)` giving the level any
/// cell's ground stands at (a game's heights, or cell_elevation() of a map; what lies off the
/// map is the caller's to say, 0 for a map standing on flat ground). The neighbours in front are
/// those iso.grid_step() names for ScreenDirection::down_left and down_right.
SideDrops side_drops(const IsoCamera& iso, int x, int y, const std::function<double(int, int)>& level);

/// The two faces that hang from a raised cell's top, as the current orientation shows them, for
/// a top whose diamond hangs from `anchor` (its lifted top vertex, the anchor of its item): each
/// the top's lower edge and that edge `drop` levels lower (drop × iso.drawn_level_height()
/// pixels), corners in order round the face. A face of no drop has no area.
struct GroundSides {
    std::array<gfx::ScreenPos, 4> left;   ///< under the lower left edge: its left corner, bottom corner, and those lowered
    std::array<gfx::ScreenPos, 4> right;  ///< under the lower right edge: its bottom corner, right corner, and those lowered
};

/// The faces of raised ground under a top at `anchor` that falls `drops`, at `iso`'s zoom.
/// With the top's tile_diamond() they fill the outline of the column they stand for, pixel for
/// pixel: each face shares its edges with the top and with the other face.
GroundSides ground_sides(gfx::ScreenPos anchor, const IsoCamera& iso, SideDrops drops);

/// The standard drawing of raised ground's sides, for a draw hook that draws its ground or for a
/// game's own: each face that falls filled in its colour (the left face usually a little
/// darker than the top, the right one darker still), nothing where the ground does not fall. A
/// game that wants another look (rock strata, a picture) draws its own faces from
/// ground_sides() instead.
void draw_ground_sides(gfx::Surface& surface, gfx::ScreenPos anchor, const IsoCamera& iso, SideDrops drops,
                       gfx::Color left, gfx::Color right);

}  // namespace engine
