#include "tarvelune/engine/camera.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "tarvelune/graphics/platform.hpp"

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

ScreenPos Camera::view_centre() const { return {std::floor(width / 2.0), std::floor(height / 2.0)}; }

void Camera::set_bounds(const IsoCamera& iso, int grid_width, int grid_height) {
    bounds = map_rect(iso, grid_width, grid_height);
    keep_in_bounds();
}

void Camera::keep_in_bounds() {
    if (!bounds) return;
    const ScreenPos centre = view_centre();
    scroll.x = clamp_axis(scroll.x, bounds->left, bounds->right, width, centre.x);
    scroll.y = clamp_axis(scroll.y, bounds->top, bounds->bottom, height, centre.y);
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
