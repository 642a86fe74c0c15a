#include "tarvelune/engine/picking.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

#include "tarvelune/engine/tile_shape.hpp"
#include "tarvelune/graphics/draw.hpp"
#include "internal/projector.hpp"
#include "internal/turn.hpp"

namespace engine {
namespace {

using Diamond = std::array<ScreenPos, 4>;

using Cell64 = internal::Rotated;
using internal::rotated;
using internal::unrotated;

// Candidates are the cells within this many cells of the point, in rotated coordinates. The
// rounding of a tile's corners and of the point is a few units in the last place of pixel
// coordinates (a millionth of a pixel out at 2^31), while this is 1/256 of a tile's half size: a
// point this far inside one tile is covered by it alone, and any pixel the filler gives a tile
// is within this of it.
constexpr double REACH = 1.0 / 256;

}  // namespace

std::optional<GridPos> pick_cell(const IsoCamera& iso, const Camera& camera, int grid_width,
                                 int grid_height, int x, int y) {
    const double tile_w = iso.drawn_tile_width();
    const double tile_h = iso.drawn_tile_height();
    // Written so that a NaN size refuses too.
    if (grid_width <= 0 || grid_height <= 0 || !(tile_w > 0) || !(tile_h > 0)) return std::nullopt;
    const int map_w = iso.map_width();
    const int map_h = iso.map_height();

    // The point in rotated cells: the anchor of rotated (rx, ry) is at u = rx, v = ry, and its
    // tile covers u in [rx, rx + 1] and v in [ry, ry + 1].
    const ScreenPos scroll = camera.drawn_scroll();
    const double across = (x - scroll.x) / (tile_w / 2.0);
    const double down = (y - scroll.y) / (tile_h / 2.0);
    const double u = (down + across) / 2;
    const double v = (down - across) / 2;

    // The grid's rotated cells fill a rectangle; candidates outside it are never drawn.
    const Cell64 a = rotated(iso.rotation, map_w, map_h, 0, 0);
    const Cell64 b = rotated(iso.rotation, map_w, map_h, grid_width - 1, grid_height - 1);
    // Bounded in doubles before any conversion, so far-off or NaN points are refused safely.
    // Floors, not casts: a cast rounds negative coordinates the wrong way.
    const double u_low = std::floor(u - REACH);
    const double u_high = std::floor(u + REACH);
    const double v_low = std::floor(v - REACH);
    const double v_high = std::floor(v + REACH);
    const double u_from = std::max(u_low, double(std::min(a.x, b.x)));
    const double u_to = std::min(u_high, double(std::max(a.x, b.x)));
    const double v_from = std::max(v_low, double(std::min(a.y, b.y)));
    const double v_to = std::min(v_high, double(std::max(a.y, b.y)));
    if (!(u_from <= u_to && v_from <= v_to)) return std::nullopt;

    // A point farther than REACH from every edge is inside one tile by far more than any
    // rounding of its corners, so the filler covers it and no other tile does.
    if (u_low == u_high && v_low == v_high) {
        const Cell64 c = unrotated(iso.rotation, map_w, map_h, std::int64_t(u_low), std::int64_t(v_low));
        return GridPos{static_cast<int>(c.x), static_cast<int>(c.y)};
    }

    // Of the tiles covering the pixel, the last drawn: the deepest, then the greatest x, then y.
    std::optional<GridPos> best;
    std::int64_t best_depth = 0;
    for (auto rx = std::int64_t(u_from); rx <= std::int64_t(u_to); ++rx) {
        for (auto ry = std::int64_t(v_from); ry <= std::int64_t(v_to); ++ry) {
            const Cell64 c = unrotated(iso.rotation, map_w, map_h, rx, ry);
            const GridPos cell{static_cast<int>(c.x), static_cast<int>(c.y)};
            // The corners as the renderer places them and the tile hook lays them out.
            const Diamond diamond = tile_diamond(internal::Projector(iso).on_screen(cell.x, cell.y, scroll), iso);
            if (!gfx::fill_polygon_covers(diamond, x, y)) continue;
            const std::int64_t depth = rx + ry;
            if (!best || depth > best_depth ||
                (depth == best_depth && std::pair(cell.x, cell.y) > std::pair(best->x, best->y))) {
                best = cell;
                best_depth = depth;
            }
        }
    }
    return best;
}

std::optional<CellBox> cells_in_view(const IsoCamera& iso, const Camera& camera, gfx::Rect view, double margin) {
    const double half_w = iso.drawn_tile_width() / 2.0;
    const double half_h = iso.drawn_tile_height() / 2.0;
    const int map_w = iso.map_width();
    const int map_h = iso.map_height();
    if (view.empty() || map_w <= 0 || map_h <= 0 || !(half_w > 0) || !(half_h > 0) || !(margin >= 0)) return std::nullopt;
    // The view's pixel centres, grown by the margin, before scrolling; and down by what a cell
    // may be raised into it from below, up by what it may be sunk into it from above.
    const double lift = iso.drawn_level_height();
    const double raised = std::max(iso.highest, 0.0) * lift;
    const double sunk = -std::min(iso.lowest, 0.0) * lift;
    const double left = view.x - margin - camera.drawn_scroll().x;
    const double right = (double(view.x) + view.w - 1) + margin - camera.drawn_scroll().x;
    const double top = view.y - margin - sunk - camera.drawn_scroll().y;
    const double bottom = (double(view.y) + view.h - 1) + margin + raised - camera.drawn_scroll().y;
    // In rotated cells (u, v), as pick_cell() has them, the rectangle's extremes are its corners;
    // the tile of rotated (rx, ry) covers u in [rx, rx + 1] and v in [ry, ry + 1].
    const auto u = [&](double x, double y) { return (x / half_w + y / half_h) / 2; };
    const auto v = [&](double x, double y) { return (y / half_h - x / half_w) / 2; };
    const Cell64 a = rotated(iso.rotation, map_w, map_h, 0, 0);
    const Cell64 b = rotated(iso.rotation, map_w, map_h, map_w - 1, map_h - 1);
    // Bounded in doubles before any conversion, so far-off or NaN scrolls are refused safely.
    const double u_from = std::max(std::ceil(u(left, top) - 1), double(std::min(a.x, b.x)));
    const double u_to = std::min(std::floor(u(right, bottom)), double(std::max(a.x, b.x)));
    const double v_from = std::max(std::ceil(v(right, top) - 1), double(std::min(a.y, b.y)));
    const double v_to = std::min(std::floor(v(left, bottom)), double(std::max(a.y, b.y)));
    if (!(u_from <= u_to && v_from <= v_to)) return std::nullopt;
    const Cell64 p = unrotated(iso.rotation, map_w, map_h, std::int64_t(u_from), std::int64_t(v_from));
    const Cell64 q = unrotated(iso.rotation, map_w, map_h, std::int64_t(u_to), std::int64_t(v_to));
    return CellBox{int(std::min(p.x, q.x)), int(std::min(p.y, q.y)), int(std::max(p.x, q.x)), int(std::max(p.y, q.y))};
}

std::optional<GridPos> pick_cell(const IsoCamera& iso, const Camera& camera, int x, int y) {
    return pick_cell(iso, camera, iso.map_width(), iso.map_height(), x, y);
}

}  // namespace engine
