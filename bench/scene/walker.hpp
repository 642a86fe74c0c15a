/** @file The scene's walker: a character that walks the town's grid while W A S D are held, at a
 * steady speed by the clock, standing between cells as it goes. */
#pragma once

#include <tarvelune/engine/grid_pos.hpp>
#include <tarvelune/engine/renderer.hpp>
#include <tarvelune/engine/tile_map.hpp>

namespace scene {

/// Cells walked a second while a key is held.
inline constexpr double WALK_SPEED = 2.5;

/// The tileset's picture of a character (the harbour keeper), which the walker is drawn with.
inline constexpr std::uint32_t WALKER_TILE = 13;

class Walker {
public:
    /// Stands in the middle of cell `start`.
    explicit Walker(engine::GridPos start);

    /// Walks for `seconds` along the grid's axes by the keys held now: D and A along x, S and W
    /// along y (Q and Z too, for a keyboard laid out that way). Returns whether it moved.
    bool walk(double seconds);

    /// Whether a walking key is held now, so the next frame will move it.
    bool walking() const;

    Walker(const Walker&) = delete;  // its item points to its own box
    Walker& operator=(const Walker&) = delete;

    /// The cell its feet are in.
    engine::GridPos cell() const;

    /// Its item, of kind "walker", whose box is the walker's own (kept by the walker).
    const engine::DrawItem& item() const { return _item; }

private:
    void _place();

    double _x;  ///< where its feet are, in cells along the grid's x
    double _y;  ///< and along its y
    engine::WorldBox _box;
    engine::DrawItem _item;
};

/// Registers the draw hook of "walker": WALKER_TILE of the map's first tileset, its feet on the
/// middle of the walker's box, at the projection's zoom. `map` must outlive every frame drawn.
void register_walker_hook(const engine::TileMap& map);

}  // namespace scene
