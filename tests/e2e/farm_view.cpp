/*
 * Works out where a farm cell lands on the window and what the save file should hold, so that
 * tests can compare the game with values computed apart from it. A cell is first turned by
 * `rotated`, then projected by `anchor`; `tile_centre` builds on that point.
 */
#include "tests/e2e/farm_view.hpp"

#include <algorithm>

namespace e2e::farm {

Rgb tile_colour(int eco) { return {std::max(50, eco), 100, 50}; }

// A quarter turn maps (x, y) to (y, 11 - x), so (5, 5) becomes (5, 6). Adding 4 before the second
// modulo keeps negative turns in range: -1 acts as 3.
Cell rotated(Cell cell, int rotation) {
    constexpr int n = GRID - 1;
    switch (((rotation % 4) + 4) % 4) {
        case 1: return {cell.y, n - cell.x};
        case 2: return {n - cell.x, n - cell.y};
        case 3: return {n - cell.y, cell.x};
        default: return cell;
    }
}

// With no turn and the default scroll, cell (3, 7) gives x = 640 + 32 * -4 = 512 and y = 180 + 16
// * 10 = 340.
Point anchor(Cell cell, int rotation, Point scroll) {
    const Cell r = rotated(cell, rotation);
    return {scroll.x + 32 * (r.x - r.y), scroll.y + 16 * (r.x + r.y)};
}

Point tile_centre(Cell cell, int rotation) {
    const Point top = anchor(cell, rotation);
    return {top.x, top.y + 16};
}

std::string save_text(const std::string& score, const std::vector<Cell>& sunflowers) {
    std::string text = "{\n    \"score_eco\": " + score + ",\n    \"plantes\": ";
    if (sunflowers.empty()) return text + "[]\n}";
    text += "[\n";
    for (std::size_t i = 0; i < sunflowers.size(); ++i) {
        text += "        {\n"
                "            \"pos\": [\n"
                "                " + std::to_string(sunflowers[i].x) + ",\n"
                "                " + std::to_string(sunflowers[i].y) + "\n"
                "            ],\n"
                "            \"nom\": \"Tournesol\"\n"
                "        }";
        // JSON takes no comma after the last element.
        text += i + 1 < sunflowers.size() ? ",\n" : "\n";
    }
    return text + "    ]\n}";
}

const std::string EMPTY_FARM = "{\n    \"score_eco\": 100.0,\n    \"plantes\": []\n}";

}  // namespace e2e::farm
