/** @file How a game is run on this system: the desktop's version is platform.cpp, the web's
 * web/platform.cpp. */
#pragma once

#include <memory>

#include "tarvelune/core/persistence.hpp"
#include "tarvelune/launch/run_game.hpp"

namespace launch::internal {

/// Runs `game` from start() to finish() and returns its exit status. On the desktop the loop
/// waits in place between steps; on the web the page's main loop steps it, and the page ends
/// when the game does.
int drive(std::unique_ptr<GameRun> game);

/// Whatever the system needs, after each save, to keep what `save` writes (on the web: the
/// page's files copied to the browser's storage).
void keep_saves(core::SaveManager& save);

}  // namespace launch::internal
