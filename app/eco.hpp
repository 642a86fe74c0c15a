/** @file The shared eco score, its harvest bonus, and the eco value that tints the ground. */
#pragma once

#include <optional>

#include "tarvelune/core/entity.hpp"
#include "tarvelune/core/farming.hpp"

namespace app {

/// The one eco score of the process, made by create_eco_score() at start-up. The farm screen
/// takes it as its `eco`; bonus_eco reads it.
extern std::optional<core::Score> _eco_score_ref;

/// Makes `_eco_score_ref` with value 100.0 and no modifiers.
void create_eco_score();

/// The harvest hook: a fifth more while the eco score computes above 80.
double bonus_eco(core::Plante& plante, double valeur);

/// Registers bonus_eco as a harvest hook.
void register_eco_bonus();

/// The eco score as the tiles use it: cut toward zero. A score can hold any real the save file
/// gave (NaN, the infinities, 1e300), and converting those to int is undefined, so it is held
/// to the int range first; NaN gives 0, the lowest colour.
int tile_eco_value(double score);

}  // namespace app
