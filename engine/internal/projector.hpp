/** @file IsoCamera's projection with what it works out once a frame taken out of the loop, for
 * the renderer's passes over every item. */
#pragma once

#include "tarvelune/engine/iso_math.hpp"
#include "turn.hpp"

namespace engine::internal {

/// to_screen() and depth() of one IsoCamera as it is now, inline: IsoCamera's own are these, so
/// the two cannot give different pixels.
class Projector {
public:
    explicit Projector(const IsoCamera& iso)
        : _rotation(iso.rotation),
          _width(iso.map_width()),
          _height(iso.map_height()),
          _half_w(iso.drawn_tile_width() / 2.0),
          _half_h(iso.drawn_tile_height() / 2.0) {}

    /// IsoCamera::to_screen().
    ScreenPos to_screen(int x, int y) const {
        const Rotated r = rotated(_rotation, _width, _height, x, y);
        return {static_cast<double>(r.x - r.y) * _half_w, static_cast<double>(r.x + r.y) * _half_h};
    }

    /// IsoCamera::to_screen() scrolled by `scroll`, as Camera::apply() adds it.
    ScreenPos on_screen(int x, int y, ScreenPos scroll) const {
        const ScreenPos p = to_screen(x, y);
        return {p.x + scroll.x, p.y + scroll.y};
    }

    /// IsoCamera::depth().
    double depth(int x, int y) const {
        const Rotated r = rotated(_rotation, _width, _height, x, y);
        return static_cast<double>(r.x + r.y);
    }

private:
    int _rotation;
    int _width;
    int _height;
    double _half_w;
    double _half_h;
};

}  // namespace engine::internal
