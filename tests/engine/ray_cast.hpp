/** @file Boxes in the world seen through the window's pixels: which box, and which of its faces,
 * the line of sight through a point meets nearest the viewer. What the depth and height tests
 * hold the renderer's pixels against. */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include "tarvelune/engine/iso_math.hpp"
#include "tarvelune/engine/world_box.hpp"

namespace engine_test {

/// A box in the world, whole: [x0, x1] × [y0, y1] × [z0, z1] in cells and levels.
struct Solid {
    double x0, x1, y0, y1, z0, z1;
};

/// The box of an item of cell (x, y) filling `box`.
inline Solid solid_of(int x, int y, const engine::WorldBox& box) {
    const double x0 = x + box.x;
    const double y0 = y + box.y;
    return {x0, x0 + box.w, y0, y0 + box.h, box.elevation, box.elevation + std::max(box.height, 0.0)};
}

/// The box turned as the view shows it after `rotation` quarter turns of a `width` × `height`
/// map: a quarter turn takes the map's point (x, y) to (y, width - x) of a map `height` wide.
inline Solid turned(const Solid& s, int rotation, int width, int height) {
    Solid t = s;
    for (int k = 0; k < rotation; ++k) {
        t = {t.y0, t.y1, width - t.x1, width - t.x0, t.z0, t.z1};
        std::swap(width, height);
    }
    return t;
}

/// Which face of a box the viewer sees a point of.
enum class Face { top, left, right };

/// What the line of sight meets first.
struct Seen {
    std::size_t box;  ///< by its place in the list
    Face face;

    friend bool operator==(Seen, Seen) = default;
};

/// The line of sight through window point (px, py): along it a point moves (1, 1, k) in turned
/// cells and levels toward the viewer, k = 2 × half a tile's height / a level's height, and stays
/// on the same pixel. Of the (turned) boxes it passes through, the one it leaves last is the one
/// seen; the face it leaves through is the face seen (top, the side at the far y: left, or at
/// the far x: right).
class RayCast {
public:
    RayCast(const std::vector<Solid>& solids, const engine::IsoCamera& iso, gfx::ScreenPos scroll, int width, int height)
        : _solids(solids),
          _hw(iso.drawn_tile_width() / 2),
          _hh(iso.drawn_tile_height() / 2),
          _lv(iso.drawn_level_height()),
          _k(2 * _hh / _lv),
          _scroll(scroll),
          _columns((width + CELL - 1) / CELL),
          _rows((height + CELL - 1) / CELL),
          _near(std::size_t(_columns) * _rows) {
        // Each box listed in the squares of the window its outline's rectangle meets.
        for (std::size_t n = 0; n < solids.size(); ++n) {
            const Solid& s = solids[n];
            const double left = (s.x0 - s.y1) * _hw + scroll.x - 1, right = (s.x1 - s.y0) * _hw + scroll.x + 1;
            const double top = (s.x0 + s.y0) * _hh - s.z1 * _lv + scroll.y - 1;
            const double bottom = (s.x1 + s.y1) * _hh - s.z0 * _lv + scroll.y + 1;
            if (right < 0 || bottom < 0 || left >= width || top >= height) continue;
            for (int cy = std::max(0, int(top) / CELL); cy <= std::min(height - 1, int(bottom)) / CELL; ++cy)
                for (int cx = std::max(0, int(left) / CELL); cx <= std::min(width - 1, int(right)) / CELL; ++cx)
                    _near[std::size_t(cy) * _columns + cx].push_back(n);
        }
    }

    /// What the viewer sees at window point (px, py); none past every box.
    std::optional<Seen> at(double px, double py) const {
        const double u = (px - _scroll.x) / _hw;  // rx - ry
        const double v = (py - _scroll.y) / _hh;  // rx + ry at level 0
        const double bx = (u + v) / 2;
        const double by = (v - u) / 2;
        std::optional<Seen> best;
        double nearest = -INFINITY;
        const int cx = std::clamp(int(std::floor(px)) / CELL, 0, _columns - 1);
        const int cy = std::clamp(int(std::floor(py)) / CELL, 0, _rows - 1);
        if (px < 0 || py < 0) return std::nullopt;
        for (const std::size_t n : _near[std::size_t(cy) * _columns + cx]) {
            const Solid& s = _solids[n];
            const double lo = std::max({s.x0 - bx, s.y0 - by, s.z0 / _k});
            const double out_x = s.x1 - bx, out_y = s.y1 - by, out_z = s.z1 / _k;
            const double hi = std::min({out_x, out_y, out_z});
            if (lo > hi || hi <= nearest) continue;
            nearest = hi;
            best = Seen{n, hi == out_z ? Face::top : hi == out_y ? Face::left : Face::right};
        }
        return best;
    }

    /// What pixel (x, y) must show when it shows one face plainly: the same face is seen at
    /// points around its centre too, so no edge passes near the centre. Nothing for a pixel on
    /// an edge; an empty optional inside for the background.
    std::optional<std::optional<Seen>> plainly(int x, int y) const {
        const std::optional<Seen> seen = at(x, y);
        for (const auto& [dx, dy] : {std::pair{0.45, 0.0}, {-0.45, 0.0}, {0.0, 0.45}, {0.0, -0.45}})
            if (at(x + dx, y + dy) != seen) return std::nullopt;
        return seen;
    }

private:
    static constexpr int CELL = 16;
    const std::vector<Solid>& _solids;
    double _hw, _hh, _lv, _k;
    gfx::ScreenPos _scroll;
    int _columns, _rows;
    std::vector<std::vector<std::size_t>> _near;
};

}  // namespace engine_test
