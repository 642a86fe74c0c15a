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

/// Runs the farm through launch::run_game(): opens the window and runs the frame loop until the
/// farm screen quits, then closes the window and returns the farm's exit status: 0 after a good
/// save, 1 when it failed. Returns 1 also when the window cannot be opened or the save file
/// read, after saying why on stderr.
int main();

}  // namespace app
