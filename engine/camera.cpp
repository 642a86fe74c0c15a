#include "tarvelune/engine/camera.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "tarvelune/graphics/keyboard.hpp"

namespace engine {
namespace {

bool held(const KeyBindings& bindings, const std::string& action) {
    const auto it = bindings.find(action);
    return it != bindings.end() && gfx::key_held(it->second);
}

// Sixty frames a second: the rate the per-frame speed is given for.
constexpr double FRAMES_PER_SECOND = 60.0;

// One axis of keep_in_bounds: the view shows pixel centres 0 .. view - 1, which must lie in
// [low + s, high + s]. Where no s can do that, the map's middle goes to `centre`.
double clamp_axis(double s, double low, double high, int view, double centre) {
    const double least = (view - 1.0) - high;
    const double most = -low;
    if (least <= most) return std::clamp(s, least, most);
    return centre - (low + high) / 2.0;
}

// Inside the diamond by this fraction of its edges, so that rounding in the clamp cannot leave a
// corner of the view a hair outside: far less than a pixel on any map.
constexpr double DIAMOND_INSIDE = 1e-9;

// Keeps the view's corner pixel centres inside the diamond. A point p of the map is top + a·u +
// b·v, with u and v its two edges from the top corner and a, b in [0, 1]; the scroll's own (a,
// b) is what each corner's loses, so each of a and b is clamped on its own, as clamp_axis does
// for x and y, and the scroll is moved only along an edge that needs it.
void clamp_to_diamond(ScreenPos& scroll, const MapDiamond& d, int width, int height, ScreenPos centre) {
    const double ux = d.right.x - d.top.x;
    const double uy = d.right.y - d.top.y;
    const double vx = d.left.x - d.top.x;
    const double vy = d.left.y - d.top.y;
    const double det = ux * vy - uy * vx;
    if (!(std::isfinite(det) && det != 0)) return;  // a diamond of no area keeps nothing
    const auto coords = [&](double px, double py) {
        return std::pair{(px * vy - py * vx) / det, (ux * py - uy * px) / det};
    };
    double a_min = std::numeric_limits<double>::infinity();
    double a_max = -a_min;
    double b_min = a_min;
    double b_max = -a_min;
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{width - 1, 0}, std::pair{0, height - 1},
                               std::pair{width - 1, height - 1}}) {
        const auto [a, b] = coords(x - d.top.x, y - d.top.y);
        a_min = std::min(a_min, a);
        a_max = std::max(a_max, a);
        b_min = std::min(b_min, b);
        b_max = std::max(b_max, b);
    }
    // Where the view is too large along an edge, `centre` goes to the middle of the diamond
    // along it: the point half way along that edge, at a = 1/2 (or b).
    const auto [ca, cb] = coords(centre.x - d.top.x, centre.y - d.top.y);
    const auto clamp_edge = [](double g, double lowest, double highest, double at_centre) {
        const double least = highest - 1 + DIAMOND_INSIDE;
        const double most = lowest - DIAMOND_INSIDE;
        return least <= most ? std::clamp(g, least, most) : at_centre - 0.5;
    };
    const auto [ga, gb] = coords(scroll.x, scroll.y);
    const double to_a = clamp_edge(ga, a_min, a_max, ca);
    const double to_b = clamp_edge(gb, b_min, b_max, cb);
    if (to_a != ga) {
        scroll.x += (to_a - ga) * ux;
        scroll.y += (to_a - ga) * uy;
    }
    if (to_b != gb) {
        scroll.x += (to_b - gb) * vx;
        scroll.y += (to_b - gb) * vy;
    }
}

// Whether the view's corner pixel centres, at `scroll`, lie inside the diamond as
// clamp_to_diamond() keeps them (true where the view cannot fit along an edge: it is centred).
bool inside_diamond(ScreenPos scroll, const MapDiamond& d, int width, int height) {
    // By a hundredth of a pixel, more than the tiles' corners are moved by to meet (tile_diamond()).
    constexpr double INSIDE = 0.01;
    const ScreenPos centre{(d.left.x + d.right.x) / 2, (d.top.y + d.bottom.y) / 2};
    const double across = std::max(d.right.x - d.left.x, d.bottom.y - d.top.y);
    if (!(across > 4 * INSIDE)) return false;
    const double keep = 1 - 2 * INSIDE / across * 2;
    const auto in = [&](ScreenPos p) { return ScreenPos{centre.x + (p.x - centre.x) * keep, centre.y + (p.y - centre.y) * keep}; };
    const MapDiamond shrunk{in(d.top), in(d.right), in(d.bottom), in(d.left)};
    ScreenPos kept = scroll;
    clamp_to_diamond(kept, shrunk, width, height, scroll);
    return kept == scroll;
}

// The picture is drawn at the scroll rounded (drawn_scroll()), which may lie up to half a pixel
// off the scroll the bounds kept: where that shows a pixel beyond them, the scroll goes to the
// nearest whole one that keeps them, when there is one.
double whole_in_axis(double s, double low, double high, int view) {
    const double least = (view - 1.0) - high;
    const double most = -low;
    const double drawn = std::floor(s + 0.5);
    if (drawn < least && std::ceil(least) <= most) return std::ceil(least);
    if (drawn > most && std::floor(most) >= least) return std::floor(most);
    return s;
}

void whole_in_diamond(ScreenPos& scroll, const MapDiamond& d, int width, int height) {
    const ScreenPos drawn{std::floor(scroll.x + 0.5), std::floor(scroll.y + 0.5)};
    if (!(std::isfinite(drawn.x) && std::isfinite(drawn.y)) || inside_diamond(drawn, d, width, height)) return;
    // The whole scrolls about it, nearest first.
    ScreenPos best = scroll;
    double best_distance = std::numeric_limits<double>::infinity();
    for (int dx = -3; dx <= 3; ++dx)
        for (int dy = -3; dy <= 3; ++dy) {
            const ScreenPos at{drawn.x + dx, drawn.y + dy};
            const double distance = std::hypot(at.x - scroll.x, at.y - scroll.y);
            if (distance < best_distance && inside_diamond(at, d, width, height)) {
                best = at;
                best_distance = distance;
            }
        }
    scroll = best;
}

// The least move that brings `at` into [centre - half, centre + half].
double into_zone(double at, double centre, double half) {
    if (at < centre - half) return (centre - half) - at;
    if (at > centre + half) return (centre + half) - at;
    return 0.0;
}

}  // namespace

KeyBindings default_bindings() {
    return {{"left", gfx::keys::left},
            {"right", gfx::keys::right},
            {"up", gfx::keys::up},
            {"down", gfx::keys::down}};
}

Camera::Camera(int width, int height, int speed, KeyBindings bindings)
    : width(width),
      height(height),
      speed(speed),
      // Rounded down, not toward zero, so a negative size still halves the usual way.
      scroll{std::floor(width / 2.0), std::floor(height / 4.0)},
      bindings(std::move(bindings)) {}

void Camera::update() {
    _scroll_by_keys(speed);
    _after_move();
}

void Camera::update(double seconds) {
    // At 1/60 s the product is exactly `speed`: 60 × speed is exact, and the rounding of 1/60 is
    // lost again in the product's (so for every speed to ±100 000 pixels a frame, checked).
    const bool moves = seconds > 0 && std::isfinite(seconds);
    _scroll_by_keys(moves ? pixels_per_second() * seconds : 0.0);
    _after_move();
}

double Camera::pixels_per_second() const { return speed_per_second.value_or(speed * FRAMES_PER_SECOND); }

void Camera::_scroll_by_keys(double step) {
    if (held(bindings, "left")) scroll.x += step;
    if (held(bindings, "right")) scroll.x -= step;
    if (held(bindings, "up")) scroll.y += step;
    if (held(bindings, "down")) scroll.y -= step;
}

void Camera::_after_move() {
    if (_followed != nullptr) {
        const ScreenPos at = apply(_follow_iso->tile_centre(_followed->x, _followed->y));
        const ScreenPos centre = view_centre();
        scroll.x += into_zone(at.x, centre.x, std::max(0.0, dead_zone_width) / 2.0);
        scroll.y += into_zone(at.y, centre.y, std::max(0.0, dead_zone_height) / 2.0);
    }
    keep_in_bounds();
}

void Camera::resize(int new_width, int new_height) {
    const ScreenPos before = view_centre();
    width = std::max(new_width, 1);
    height = std::max(new_height, 1);
    const ScreenPos after = view_centre();
    scroll.x += after.x - before.x;
    scroll.y += after.y - before.y;
    _after_move();
}

ScreenPos Camera::view_centre() const { return {std::floor(width / 2.0), std::floor(height / 2.0)}; }

void Camera::set_bounds(const IsoCamera& iso, int grid_width, int grid_height, BoundsShape shape) {
    BoundsMade made{grid_width, grid_height, shape, std::nullopt, std::nullopt};
    if (shape == BoundsShape::diamond)
        made.diamond = map_diamond(iso, grid_width, grid_height);
    else
        made.rect = map_rect(iso, grid_width, grid_height);
    bounds = made.rect;
    diamond_bounds = made.diamond;
    _bounds_made = made;
    keep_in_bounds();
}

void Camera::set_bounds(const IsoCamera& iso, BoundsShape shape) {
    set_bounds(iso, iso.map_width(), iso.map_height(), shape);
}

void Camera::keep_in_bounds() {
    const ScreenPos centre = view_centre();
    if (diamond_bounds) {
        clamp_to_diamond(scroll, *diamond_bounds, width, height, centre);
        whole_in_diamond(scroll, *diamond_bounds, width, height);
    }
    if (!bounds) return;
    scroll.x = clamp_axis(scroll.x, bounds->left, bounds->right, width, centre.x);
    scroll.y = clamp_axis(scroll.y, bounds->top, bounds->bottom, height, centre.y);
    scroll.x = whole_in_axis(scroll.x, bounds->left, bounds->right, width);
    scroll.y = whole_in_axis(scroll.y, bounds->top, bounds->bottom, height);
}

void Camera::zoom_about(IsoCamera& iso, double zoom, ScreenPos keep) {
    if (std::isnan(zoom)) return;
    const double to = std::clamp(zoom, MIN_ZOOM, MAX_ZOOM);
    const double from = iso.zoom;
    // Projected positions are the zoom times those at zoom 1, so the map point under `keep`, at
    // (keep - scroll) / zoom, stays there when that distance grows by the same ratio.
    if (to != from && from > 0 && std::isfinite(from)) {
        const double ratio = to / from;
        scroll = {keep.x - (keep.x - scroll.x) * ratio, keep.y - (keep.y - scroll.y) * ratio};
    }
    iso.zoom = to;
    if (_bounds_made && bounds == _bounds_made->rect && diamond_bounds == _bounds_made->diamond) {
        const BoundsMade made = *_bounds_made;
        set_bounds(iso, made.grid_width, made.grid_height, made.shape);
    }
    _after_move();
}

void Camera::centre_on(const IsoCamera& iso, int x, int y) {
    const ScreenPos target = iso.tile_centre(x, y);
    const ScreenPos centre = view_centre();
    scroll = {centre.x - target.x, centre.y - target.y};
    keep_in_bounds();
}

void Camera::follow(const IsoCamera& iso, const GridPos& cell) {
    _follow_iso = &iso;
    _followed = &cell;
    _after_move();
}

void Camera::stop_following() {
    _follow_iso = nullptr;
    _followed = nullptr;
}

bool Camera::scrolling() const {
    return held(bindings, "left") || held(bindings, "right") || held(bindings, "up") || held(bindings, "down");
}

ScreenPos Camera::apply(ScreenPos pos) const { return {pos.x + scroll.x, pos.y + scroll.y}; }

}  // namespace engine
