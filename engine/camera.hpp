/** @file The scroll camera: an offset added to every projected position, moved by held keys. */
#pragma once

#include <map>
#include <string>

#include "tarvelune/graphics/keys.hpp"
#include "tarvelune/graphics/screen_pos.hpp"

namespace engine {

using gfx::ScreenPos;

/// Action name ("left", "right", "up", "down") to the key that drives it.
using KeyBindings = std::map<std::string, gfx::Key>;

/// The default bindings: the four arrow keys.
KeyBindings default_bindings();

/// The scroll offset of the view, moved each frame by held keys.
struct Camera {
    /// A view of `width` × `height` pixels scrolled by `speed` pixels a frame.
    Camera(int width, int height, int speed = 10, KeyBindings bindings = default_bindings());

    int width;   ///< of the view, in pixels
    int height;  ///< of the view, in pixels
    int speed;           ///< pixels moved per frame while a key is held
    ScreenPos scroll;    ///< starts at (width / 2, height / 4), whole-number division
    KeyBindings bindings;  ///< which key drives each direction

    /// Once a frame: reads which keys are held now (not key events) and moves `scroll`.
    /// Held "left" moves the map right (+x), "right" -x, "up" +y, "down" -y; opposite keys
    /// cancel. An action missing from `bindings` is never held.
    void update();

    /// Whether a key bound to one of the four actions is held now, so update() may move `scroll`.
    bool scrolling() const;

    /// pos + scroll.
    ScreenPos apply(ScreenPos pos) const;
};

}  // namespace engine
