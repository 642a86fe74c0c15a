/** @file The game: its constants, start-up registration and main loop. */
#pragma once

namespace app {

inline constexpr int SCREEN_W = 1280;
inline constexpr int SCREEN_H = 720;
inline constexpr int GRID_SIZE = 12;
inline constexpr int TILE_W = 64;
inline constexpr int TILE_H = 32;
inline constexpr int FPS = 60;

/// Registers the game's draw and harvest hooks and creates the shared eco score, in that order.
/// Called once by the process entry, before main().
void register_game();

/// Opens the window and runs the frame loop. Never returns: the farm screen ends the process.
/// Returns 1 only when the window cannot be opened, after saying why on stderr.
int main();

}  // namespace app
