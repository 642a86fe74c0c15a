/** @file IsoCamera's projection with what it works out once a frame taken out of the loop, for
 * the renderer's passes over every item. */
#pragma once

#include <algorithm>
#include <cmath>

#include "tarvelune/engine/iso_math.hpp"
#include "tarvelune/engine/tile_shape.hpp"
#include "tarvelune/engine/world_box.hpp"
#include "turn.hpp"

namespace engine::internal {

/// An item's box as the current orientation turns it: x and y on the turned grid (x running
/// down-right on the screen, y down-left), z in levels upward.
struct TurnedBox {
    double x0 = 0, x1 = 0;
    double y0 = 0, y1 = 0;
    double z0 = 0, z1 = 0;
};

/// to_screen() and depth() of one IsoCamera as it is now, inline: IsoCamera's own are these, so
/// the two cannot give different pixels.
class Projector {
public:
    explicit Projector(const IsoCamera& iso)
        : _rotation(iso.rotation),
          _width(iso.map_width()),
          _height(iso.map_height()),
          _half_w(iso.drawn_tile_width() / 2.0),
          _half_h(iso.drawn_tile_height() / 2.0),
          _level(iso.drawn_level_height()),
          _grid_w(on_grid(_half_w)),
          _grid_h(on_grid(_half_h)) {}

    /// IsoCamera::to_screen().
    ScreenPos to_screen(int x, int y) const {
        const Rotated r = rotated(_rotation, _width, _height, x, y);
        return {static_cast<double>(r.x - r.y) * _half_w, static_cast<double>(r.x + r.y) * _half_h};
    }

    /// The anchor the renderer draws the cell's items at, and picking tests, scrolled by a
    /// whole `scroll` (Camera::drawn_scroll()): IsoCamera::to_screen() with halves of the drawn
    /// tile on the grid of on_grid(), so that every sum is exact. An anchor moved by a whole
    /// scroll then lands exactly that far on, and so does every pixel a hook rounds it to; and
    /// a tile's corner (its anchor and half a tile) is its neighbour's anchor, bit for bit, so
    /// no pixel centre on a seam falls between the two. The same as to_screen() wherever halves
    /// are on the grid already (whole and half pixels, dyadic zooms); within a ten-thousandth of
    /// a pixel of it elsewhere, on maps of any size a game draws.
    ScreenPos on_screen(int x, int y, ScreenPos scroll) const {
        const Rotated r = rotated(_rotation, _width, _height, x, y);
        return {static_cast<double>(r.x - r.y) * _grid_w + scroll.x, static_cast<double>(r.x + r.y) * _grid_h + scroll.y};
    }

    /// A place before scrolling on the grid of on_grid(), scrolled by a whole `scroll`: an
    /// anchor a box puts off its cell's, moved as exactly as on_screen().
    static ScreenPos scrolled(ScreenPos p, ScreenPos scroll) { return {on_grid(p.x) + scroll.x, on_grid(p.y) + scroll.y}; }

    /// A coordinate on a grid of 2^-20 pixel, for |v| below 2^30 (beyond, as it is): fine enough
    /// to be the real value for every pixel, coarse enough that anchors and corners on it, plus a
    /// scroll below 2^28, are exact doubles.
    static double on_grid(double v) { return on_anchor_grid(v); }

    /// IsoCamera::depth().
    double depth(int x, int y) const {
        const Rotated r = rotated(_rotation, _width, _height, x, y);
        return static_cast<double>(r.x + r.y);
    }

    /// The box of an item of cell (x, y), turned. A point of the map turns as a cell's corner
    /// does: a quarter turn puts (px, py) at (py, width - px), so cell (x, y) fills the turned
    /// cell get_rotated_coords() names.
    TurnedBox turned(int x, int y, const WorldBox& box) const {
        const double x0 = double(x) + box.x;
        const double y0 = double(y) + box.y;
        const double x1 = x0 + box.w;
        const double y1 = y0 + box.h;
        const double w = _width;
        const double h = _height;
        const double z0 = box.elevation;
        const double z1 = box.elevation + std::max(box.height, 0.0);
        switch (_rotation) {
            case 1: return {y0, y1, w - x1, w - x0, z0, z1};
            case 2: return {w - x1, w - x0, h - y1, h - y0, z0, z1};
            case 3: return {h - y1, h - y0, x0, x1, z0, z1};
            default: return {x0, x1, y0, y1, z0, z1};
        }
    }

    /// IsoCamera::to_screen(x, y, box): from the cell's own anchor when the box stands on its
    /// cell, so a box of the default footprint keeps that anchor's exact arithmetic.
    ScreenPos to_screen(int x, int y, const WorldBox& box) const {
        if (box.on_its_cell()) {
            const ScreenPos p = to_screen(x, y);
            return box.elevation == 0 ? p : ScreenPos{p.x, p.y - box.elevation * _level};
        }
        const TurnedBox t = turned(x, y, box);
        return {(t.x0 - t.y0) * _half_w, (t.x0 + t.y0) * _half_h - t.z0 * _level};
    }

    /// Where the box's outline lies on the screen before scrolling: the corners of its base and
    /// of its top, left, top, right and bottom.
    void outline(const TurnedBox& t, double& left, double& top, double& right, double& bottom) const {
        left = (t.x0 - t.y1) * _half_w;
        right = (t.x1 - t.y0) * _half_w;
        top = (t.x0 + t.y0) * _half_h - t.z1 * _level;
        bottom = (t.x1 + t.y1) * _half_h - t.z0 * _level;
    }

    double half_w() const { return _half_w; }  ///< half a drawn tile's width
    double half_h() const { return _half_h; }  ///< half a drawn tile's height
    double level() const { return _level; }    ///< a drawn level's height

private:
    int _rotation;
    int _width;
    int _height;
    double _half_w;
    double _half_h;
    double _level;
    double _grid_w;  // _half_w on the grid of on_grid()
    double _grid_h;  // _half_h on the grid
};

}  // namespace engine::internal
