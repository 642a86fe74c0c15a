/** @file Counts, from outside the game, each time something is drawn into its window (X DAMAGE). */
#pragma once

#include "tests/e2e/x11_client.hpp"

struct _XDisplay;

namespace e2e {

/// The game draws only off screen and puts the finished picture into its window in one go, so
/// every change of the window's pixels the X server reports is one present.
class PresentCounter {
public:
    /// Watches `window` from a connection of its own. Throws X11Error when the server has no
    /// DAMAGE extension.
    explicit PresentCounter(WindowId window);
    ~PresentCounter();
    PresentCounter(const PresentCounter&) = delete;
    PresentCounter& operator=(const PresentCounter&) = delete;

    /// How many drawings into the window the server has reported so far (everything it did
    /// before this call is counted).
    int count();

private:
    _XDisplay* _display = nullptr;
    unsigned long _damage = 0;
    int _event_base = 0;
    int _count = 0;
};

}  // namespace e2e
