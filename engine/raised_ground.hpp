/** @file A tile map's raised cells as the renderer hands them to what draws their sides, and the standard look of those sides. */
#pragma once

#include <functional>

#include "tarvelune/engine/ground_sides.hpp"
#include "tarvelune/engine/grid_pos.hpp"
#include "tarvelune/engine/iso_math.hpp"
#include "tarvelune/engine/tile_layer.hpp"
#include "tarvelune/graphics/screen_pos.hpp"
#include "tarvelune/graphics/surface.hpp"

namespace engine {

struct Layer;  // tile_map.hpp

/// A cell of a tile layer standing above its neighbours in front, whose sides are to be drawn.
struct RaisedCell {
    GridPos cell;                 ///< where it is on the map
    const Layer* layer = nullptr; ///< its tile layer
    Cell tile;                    ///< the tile it shows
    double level = 0;             ///< the level its top stands at (cell_elevation())
    SideDrops drops;              ///< how far its sides fall to its neighbours in front
};

/// Draws the sides of a raised cell whose top hangs from `top` (its lifted anchor), before its
/// tile is drawn over them. The renderer calls one for each raised cell of a map it draws
/// (IsoRenderer::ground_sides); a game sets its own to draw rock, grass edges or pictures.
using GroundSidesHook = std::function<void(gfx::Surface& surface, ScreenPos top, const IsoCamera& iso, const RaisedCell& cell)>;

/// The standard look of a map's raised ground: draw_ground_sides() in two shades of earth, the
/// left side the lighter.
void draw_earth_sides(gfx::Surface& surface, ScreenPos top, const IsoCamera& iso, const RaisedCell& cell);

}  // namespace engine
