/*
 * Works out how far a cell's ground falls to its two front neighbours and turns those drops into
 * two four-cornered faces below the cell's top. side_drops() measures in levels, ground_sides()
 * converts to pixels at the current zoom, and the drawing functions fill the faces that have a
 * height.
 */
#include "tarvelune/engine/ground_sides.hpp"

#include "tarvelune/engine/raised_ground.hpp"

#include <algorithm>

#include "tarvelune/graphics/draw.hpp"

namespace engine {

SideDrops side_drops(const IsoCamera& iso, int x, int y, const std::function<double(int, int)>& level) {
    const double here = level(x, y);
    const GridPos l = iso.grid_step(ScreenDirection::down_left);
    const GridPos r = iso.grid_step(ScreenDirection::down_right);
    // Written so that a level that is not a number drops nothing.
    const auto fall = [here](double there) { return here > there ? here - there : 0.0; };
    return {fall(level(x + l.x, y + l.y)), fall(level(x + r.x, y + r.y))};
}

GroundSides ground_sides(gfx::ScreenPos a, const IsoCamera& iso, SideDrops drops) {
    const double hw = iso.drawn_tile_width() / 2.0;
    const double hh = iso.drawn_tile_height() / 2.0;
    const double lift = iso.drawn_level_height();
    // The top's corners, as tile_diamond() has them.
    const gfx::ScreenPos right{a.x + hw, a.y + hh};
    const gfx::ScreenPos bottom{a.x, a.y + iso.drawn_tile_height()};
    const gfx::ScreenPos left{a.x - hw, a.y + hh};
    // A negative drop is held to 0, so a face never folds upwards over the top. A drop of 2 levels
    // at a lift of 8 pixels gives a face 16 pixels high.
    const double l = std::max(drops.left, 0.0) * lift;
    const double r = std::max(drops.right, 0.0) * lift;
    return {{{left, bottom, {bottom.x, bottom.y + l}, {left.x, left.y + l}}},
            {{bottom, right, {right.x, right.y + r}, {bottom.x, bottom.y + r}}}};
}

// The anchor must already be lifted to the cell's level, because the faces are only measured
// downwards from it.
void draw_ground_sides(gfx::Surface& surface, gfx::ScreenPos anchor, const IsoCamera& iso, SideDrops drops,
                       gfx::Color left, gfx::Color right) {
    const GroundSides sides = ground_sides(anchor, iso, drops);
    if (drops.left > 0) gfx::fill_polygon(surface, left, sides.left);
    if (drops.right > 0) gfx::fill_polygon(surface, right, sides.right);
}

void draw_earth_sides(gfx::Surface& surface, ScreenPos top, const IsoCamera& iso, const RaisedCell& cell) {
    constexpr gfx::Color LEFT{120, 92, 62};
    constexpr gfx::Color RIGHT{92, 70, 48};
    draw_ground_sides(surface, top, iso, cell.drops, LEFT, RIGHT);
}

}  // namespace engine
