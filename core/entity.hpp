/** @file Things that stand on the grid, and scores whose reported value runs through modifiers. */
#pragma once

#include <functional>
#include <vector>

#include "tarvelune/engine/grid_pos.hpp"

namespace core {

using GridPos = engine::GridPos;  ///< the one cell type, shared with the isometric engine

/// Anything that stands on a cell of the grid and steps across it without leaving it.
struct Entity {
    /// Stands on `pos`.
    explicit Entity(GridPos pos) : grid_pos(pos) {}

    /// Steps by (dx, dy), each axis clamped on its own to 0 .. grid_size - 1.
    void move(int dx, int dy, int grid_size);

    GridPos grid_pos;  ///< the cell it stands on
};

/// Takes the value so far along a score's chain and returns the next one.
using ScoreModifier = std::function<double(double)>;

/// A number whose reported value passes through a chain of modifiers. An aggregate, so a score
/// is built from a value alone (`Score{100.0}`) or from both fields.
struct Score {
    /// Appends `fn` to the chain and hands it back, so a modifier is registered where it is defined.
    ScoreModifier add_modifier(ScoreModifier fn);

    /// `value` run through every modifier in registration order; nothing is cached.
    double compute() const;

    /// Adds `amount` to `value`.
    void add(double amount);

    /// Limits `value` to [min_val, max_val]; when min_val > max_val the result is min_val.
    void clamp(double min_val, double max_val);

    double value = 0.0;                    ///< the stored value, never changed by compute()
    std::vector<ScoreModifier> _modifiers{};  ///< this score's own chain, in registration order
};

}  // namespace core
