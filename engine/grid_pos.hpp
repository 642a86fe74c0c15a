/** @file A cell of the grid. Shared by the isometric engine and the game model, and depends on neither. */
#pragma once

namespace engine {

struct GridPos {
    int x = 0;
    int y = 0;

    friend constexpr bool operator==(GridPos, GridPos) = default;
};

}  // namespace engine
