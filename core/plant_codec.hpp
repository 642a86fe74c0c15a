/** @file How plants are stored: {"pos": [x, y], "nom": name} objects, nothing else of a plant. */
#pragma once

#include <any>

#include "core/json_value.hpp"

namespace core {

/// A std::vector<Plante>, or a std::reference_wrapper to one, as a JSON array of plant
/// objects. Throws std::invalid_argument for anything else.
json::Value encode_plantes(const std::any& plantes);

/// The std::vector<Plante> of a JSON array of plant objects; every field but the position and
/// the name takes its default. Throws std::invalid_argument, naming the plant and the member,
/// for a value that is not such an array.
std::any decode_plantes(const json::Value& value);

}  // namespace core
