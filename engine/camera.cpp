#include "tarvelune/engine/camera.hpp"

#include <cmath>
#include <utility>

#include "tarvelune/graphics/platform.hpp"

namespace engine {
namespace {

bool held(const KeyBindings& bindings, const std::string& action) {
    const auto it = bindings.find(action);
    return it != bindings.end() && gfx::key_held(it->second);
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
    if (held(bindings, "left")) scroll.x += speed;
    if (held(bindings, "right")) scroll.x -= speed;
    if (held(bindings, "up")) scroll.y += speed;
    if (held(bindings, "down")) scroll.y -= speed;
}

bool Camera::scrolling() const {
    return held(bindings, "left") || held(bindings, "right") || held(bindings, "up") || held(bindings, "down");
}

ScreenPos Camera::apply(ScreenPos pos) const { return {pos.x + scroll.x, pos.y + scroll.y}; }

}  // namespace engine
