/** @file Real key presses through the X server's test extension, by xdotool. */
#pragma once

#include <string>
#include <vector>

namespace e2e {

/// Types each key in turn (press and release), 30 ms apart, to the window that has the focus.
/// Names are X key symbols, with modifiers joined by "+": "e", "Escape", "shift+z".
/// Throws std::runtime_error when xdotool fails. `display` names another X display than $DISPLAY.
void type_keys(const std::vector<std::string>& keys, const std::string& display = "");

/// The same with no delay between the keys, as fast as xdotool sends them.
void type_keys_without_delay(const std::vector<std::string>& keys);

/// Presses the key and leaves it down, or lets it go.
void key_down(const std::string& key);
void key_up(const std::string& key);

}  // namespace e2e

namespace e2e {

/// A key held down for as long as this lives, so that a failing test never leaves it stuck
/// down for the tests after it (they share the X server).
class HeldKey {
public:
    explicit HeldKey(std::string key) : _key(std::move(key)) { key_down(_key); }
    ~HeldKey() { release(); }
    HeldKey(const HeldKey&) = delete;
    HeldKey& operator=(const HeldKey&) = delete;

    void release() noexcept {
        if (_key.empty()) return;
        try {
            key_up(_key);
        } catch (...) {
            // Nothing more can be done for the key; the test has failed already.
        }
        _key.clear();
    }

private:
    std::string _key;
};

}  // namespace e2e
