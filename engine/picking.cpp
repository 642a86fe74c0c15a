#include "tarvelune/engine/picking.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "tarvelune/engine/tile_shape.hpp"

namespace engine {
namespace {

using Diamond = std::array<ScreenPos, 4>;

struct Cell64 {
    std::int64_t x;
    std::int64_t y;
};

// The turn of IsoCamera, in 64 bits: a grid of any int size, turned about a grid_size of any
// int, has rotated cells beyond int's range.
Cell64 rotated(int rotation, int grid_size, std::int64_t x, std::int64_t y) {
    const std::int64_t n = std::int64_t{grid_size} - 1;
    switch (rotation) {
        case 1: return {y, n - x};
        case 2: return {n - x, n - y};
        case 3: return {n - y, x};
        default: return {x, y};
    }
}

Cell64 unrotated(int rotation, int grid_size, std::int64_t rx, std::int64_t ry) {
    const std::int64_t n = std::int64_t{grid_size} - 1;
    switch (rotation) {
        case 1: return {n - ry, rx};
        case 2: return {n - rx, n - ry};
        case 3: return {ry, n - rx};
        default: return {rx, ry};
    }
}

// What gfx::fill_polygon covers of a tile, asked of one pixel. A tile is a convex quadrilateral,
// which the filler fills row by row from the leftmost to the rightmost edge crossing. Its
// arithmetic is repeated here step for step, so that a pixel centre on a shared edge falls to the
// same tiles as on the screen: corners that are small whole numbers are walked exactly in
// integers, any others through the same doubles.

// Rounds down; d > 0.
std::int64_t floor_div(std::int64_t n, std::int64_t d) {
    const std::int64_t q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}

// The filler's bound for its integer walk.
constexpr double SMALL = 1 << 29;

bool small_whole_numbers(const Diamond& points) {
    return std::all_of(points.begin(), points.end(), [](ScreenPos p) {
        return std::abs(p.x) <= SMALL && std::abs(p.y) <= SMALL && p.x == double(std::int64_t(p.x)) &&
               p.y == double(std::int64_t(p.y));
    });
}

// An edge top end first (left end first when level), as the filler keeps it, so both tiles
// along it compute the same crossings.
struct Edge {
    double x0, y0, x1, y1;

    Edge(ScreenPos a, ScreenPos b) {
        if (b.y < a.y || (b.y == a.y && b.x < a.x)) std::swap(a, b);
        x0 = a.x;
        y0 = a.y;
        x1 = b.x;
        y1 = b.y;
    }

    bool level() const { return y0 == y1; }

    double x_at(double y) const {
        if (y == y0) return x0;
        if (y == y1) return x1;
        const double product = (y - y0) * (x1 - x0);
        if (std::isfinite(product)) return x0 + product / (y1 - y0);
        const double t = (0.5 * y - 0.5 * y0) / (0.5 * y1 - 0.5 * y0);
        return x0 * (1 - t) + x1 * t;
    }
};

bool covers_whole(const Diamond& p, std::int64_t px, std::int64_t py) {
    const auto [y_min, y_max] = std::minmax({p[0].y, p[1].y, p[2].y, p[3].y});
    if (py < std::int64_t(y_min) || py > std::int64_t(y_max)) return false;
    std::int64_t from = std::numeric_limits<std::int64_t>::max();
    std::int64_t to = std::numeric_limits<std::int64_t>::min();
    for (std::size_t i = 0; i < 4; ++i) {
        const Edge e(p[i], p[(i + 1) % 4]);
        const auto x0 = std::int64_t(e.x0);
        const auto y0 = std::int64_t(e.y0);
        const auto x1 = std::int64_t(e.x1);
        const auto y1 = std::int64_t(e.y1);
        if (py < y0 || py > y1) continue;
        if (y0 == y1) {
            from = std::min(from, x0);
            to = std::max(to, x1);
            continue;
        }
        // The crossing x0 + (py - y0)·dx/dy, as its floor and whether it has a fraction.
        const std::int64_t dx = x1 - x0;
        const std::int64_t dy = y1 - y0;
        const std::int64_t n = (py - y0) * dx;
        const std::int64_t q = floor_div(n, dy);
        const std::int64_t floor = x0 + q;
        from = std::min(from, floor + (n - q * dy != 0));
        to = std::max(to, floor);
    }
    return from <= px && px <= to;
}

bool covers_real(const Diamond& p, std::int64_t px, std::int64_t py) {
    const double y = double(py);
    const auto [y_min, y_max] = std::minmax({p[0].y, p[1].y, p[2].y, p[3].y});
    if (!(std::ceil(y_min) <= y && y <= std::floor(y_max))) return false;
    double from = std::numeric_limits<double>::infinity();
    double to = -from;
    for (std::size_t i = 0; i < 4; ++i) {
        const Edge e(p[i], p[(i + 1) % 4]);
        if (y < e.y0 || y > e.y1) continue;
        const double a = e.level() ? e.x0 : e.x_at(y);
        const double b = e.level() ? e.x1 : a;
        from = std::min(from, a);
        to = std::max(to, b);
    }
    if (!(from <= to)) return false;
    const double x = double(px);
    return std::ceil(from) <= x && x <= std::floor(to);
}

bool covers(const Diamond& p, std::int64_t px, std::int64_t py) {
    for (const ScreenPos& v : p)
        if (!std::isfinite(v.x) || !std::isfinite(v.y)) return false;  // the filler draws nothing
    return small_whole_numbers(p) ? covers_whole(p, px, py) : covers_real(p, px, py);
}

// Candidates are the cells within this many cells of the point, in rotated coordinates. The
// rounding of a tile's corners and of the point is a few units in the last place of pixel
// coordinates (a millionth of a pixel out at 2^31), while this is 1/256 of a tile's half size: a
// point this far inside one tile is covered by it alone, and any pixel the filler gives a tile
// is within this of it.
constexpr double REACH = 1.0 / 256;

}  // namespace

std::optional<GridPos> pick_cell(const IsoCamera& iso, const Camera& camera, int grid_width,
                                 int grid_height, int x, int y) {
    if (grid_width <= 0 || grid_height <= 0 || iso.tile_width <= 0 || iso.tile_height <= 0) return std::nullopt;

    // The point in rotated cells: the anchor of rotated (rx, ry) is at u = rx, v = ry, and its
    // tile covers u in [rx, rx + 1] and v in [ry, ry + 1].
    const double across = (x - camera.scroll.x) / (iso.tile_width / 2.0);
    const double down = (y - camera.scroll.y) / (iso.tile_height / 2.0);
    const double u = (down + across) / 2;
    const double v = (down - across) / 2;

    // The grid's rotated cells fill a rectangle; candidates outside it are never drawn.
    const Cell64 a = rotated(iso.rotation, iso.grid_size, 0, 0);
    const Cell64 b = rotated(iso.rotation, iso.grid_size, grid_width - 1, grid_height - 1);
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
        const Cell64 c = unrotated(iso.rotation, iso.grid_size, std::int64_t(u_low), std::int64_t(v_low));
        return GridPos{static_cast<int>(c.x), static_cast<int>(c.y)};
    }

    // Of the tiles covering the pixel, the last drawn: the deepest, then the greatest x, then y.
    std::optional<GridPos> best;
    std::int64_t best_depth = 0;
    for (auto rx = std::int64_t(u_from); rx <= std::int64_t(u_to); ++rx) {
        for (auto ry = std::int64_t(v_from); ry <= std::int64_t(v_to); ++ry) {
            const Cell64 c = unrotated(iso.rotation, iso.grid_size, rx, ry);
            const GridPos cell{static_cast<int>(c.x), static_cast<int>(c.y)};
            // The corners as the renderer places them and the tile hook lays them out.
            const Diamond diamond =
                tile_diamond(camera.apply(iso.to_screen(cell.x, cell.y)), iso.tile_width, iso.tile_height);
            if (!covers(diamond, x, y)) continue;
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

}  // namespace engine
