/** @file How plants are stored: {"pos": [x, y], "nom": name} objects, nothing else of a plant. */
#pragma once

#include <any>
#include <vector>

#include "tarvelune/core/append_only_list.hpp"
#include "tarvelune/core/farming.hpp"
#include "tarvelune/core/persistence.hpp"

namespace core {

/// A farm's plants: only ever added to, and readable by a saver thread while more are added.
using PlantList = AppendOnlyList<Plante>;
/// The plants a PlantList held at one moment, as handed to a save.
using PlantView = AppendOnlyView<Plante>;

/// The plant codec's encoder: takes a PlantList, a PlantView, a std::vector<Plante>, or a
/// std::reference_wrapper to a list or a vector. The text of a list's plants is kept (each
/// encoder keeps its own), so saving the same list again formats only the plants added since.
/// Throws std::invalid_argument for a value that holds no plants, json::UnwritableValue for a name
/// that is not UTF-8.
Encoder plant_encoder();

/// The plant codec's decoder: a PlantList in array order, every field but the position and the
/// name taking its default. Refuses, naming the plant and the member, a value that is not an
/// array of objects each with "pos" (exactly two integers that fit an int) and "nom" (a
/// string); further members are ignored, a repeated member counts by its last value.
Decoder plant_decoder();

}  // namespace core
