/** @file Real pointer moves and button presses through the X server's test extension (XTEST). */
#pragma once

#include <string>

#include "tests/support/pixels.hpp"

struct _XDisplay;

namespace e2e {
using namespace support;  // the helpers every test area shares

/// X's buttons: 1 to 3 are left, middle and right; 4 to 7 the wheel's steps up, down, left and
/// right; 8 and 9 the side buttons.
namespace x_button {
inline constexpr int LEFT = 1;
inline constexpr int MIDDLE = 2;
inline constexpr int RIGHT = 3;
inline constexpr int WHEEL_UP = 4;
inline constexpr int WHEEL_DOWN = 5;
inline constexpr int WHEEL_LEFT = 6;
inline constexpr int WHEEL_RIGHT = 7;
inline constexpr int BACK = 8;
inline constexpr int FORWARD = 9;
}  // namespace x_button

/// A mouse as the X server sees one: every call has reached the server when it returns.
class Pointer {
public:
    /// Connects to `display` ($DISPLAY when empty). Throws std::runtime_error when that fails
    /// or the server has no XTEST.
    explicit Pointer(const std::string& display = "");
    /// Lets go of any button still held here.
    ~Pointer();
    Pointer(const Pointer&) = delete;
    Pointer& operator=(const Pointer&) = delete;

    /// Moves the pointer to that place on the screen (the root window).
    void move_to(Point on_screen);
    void press(int button);
    void release(int button);
    /// Press and release.
    void click(int button);

private:
    _XDisplay* _display = nullptr;
    unsigned _held = 0;  ///< bit n: button n is down
};

}  // namespace e2e
