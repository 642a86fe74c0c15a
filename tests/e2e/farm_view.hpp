/** @file What the player should see and find on disk: the farm's geometry, colours and save file text. */
#pragma once

#include <string>
#include <vector>

#include "tests/support/pixels.hpp"

namespace e2e {
using namespace support;  // the helpers every test area shares
}  // namespace e2e

namespace e2e::farm {

inline constexpr int WIDTH = 1280;
inline constexpr int HEIGHT = 720;
inline constexpr int GRID = 12;

inline constexpr Rgb BACKGROUND{30, 30, 30};
inline constexpr Rgb OUTLINE{20, 20, 20};
inline constexpr Rgb PLANT{0, 200, 80};
inline constexpr Rgb PLAYER{255, 50, 50};

/// The ground's colour for an eco value (already cut to a whole number).
Rgb tile_colour(int eco);
inline constexpr Rgb DEFAULT_TILE{100, 100, 50};

struct Cell {
    int x = 0;
    int y = 0;
};

inline constexpr Cell START{5, 5};
inline constexpr Point START_SCROLL{640, 180};

/// The cell as the view shows it after `rotation` quarter turns.
Cell rotated(Cell cell, int rotation);

/// The top vertex of the cell's diamond on the window.
Point anchor(Cell cell, int rotation = 0, Point scroll = START_SCROLL);

/// The centre of the cell's diamond, well inside the tile.
Point tile_centre(Cell cell, int rotation = 0);

/// The save file exactly as the game writes it: `score` as its JSON text ("100.0", "90"),
/// then one sunflower per cell, in order.
std::string save_text(const std::string& score, const std::vector<Cell>& sunflowers);

/// The file of a farm that nobody has planted yet.
extern const std::string EMPTY_FARM;

}  // namespace e2e::farm
