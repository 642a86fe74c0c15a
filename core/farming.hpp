/** @file Plants, the weighted rarity draw of a harvest, and the harvest hooks. */
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "tarvelune/core/entity.hpp"

namespace core {

/// The rarities in rank order, 0 to 4; a harvest of rank r is worth valeur_base × (r + 1).
extern const std::array<std::string_view, 5> RARITES;

/// A plant on the farm. Only `grid_pos` and `nom` are saved.
struct Plante : Entity {
    /// A default plant (a "Tournesol") on `pos`.
    explicit Plante(GridPos pos) : Entity(pos) {}

    /// Draws a rarity with `poids_rarete`, stores it in `rarete` and returns the harvest's value
    /// after every harvest hook. Throws std::invalid_argument for weights that cannot be drawn
    /// from (a negative or NaN weight, a total that is not positive and finite), leaving the
    /// plant unchanged.
    double recolter();

    std::string nom = "Tournesol";  ///< the plant's name, saved
    int croissance = 0;  ///< growth; nothing reads or changes it yet
    std::string rarete = "Commun";  ///< rarity of the last harvest
    double valeur_base = 50.0;  ///< a harvest's value before the rarity and the hooks
    /// One per rarity, held in the plant itself: a farm of a million plants is built without a
    /// million more allocations.
    std::array<double, RARITES.size()> poids_rarete = {100.0, 20.0, 5.0, 1.0, 0.1};
};

/// Changes a harvest's value: gets the plant and the value so far, returns the new value.
using HarvestHook = std::function<double(Plante& plante, double valeur)>;

/// Appends `fn` to the process-wide harvest hooks and hands it back, so a hook is registered
/// where it is defined. A hook may register another while a harvest runs: the newcomer runs
/// after the hooks already there, in that same harvest.
HarvestHook on_harvest(HarvestHook fn);

/// The process-wide harvest hooks, in registration order: every harvest runs them in this
/// order, each on the previous one's result. Filled only through on_harvest(). The view is good
/// until the next on_harvest().
std::span<const HarvestHook> harvest_hooks();

/// The rank that `unit`, a draw in [0, 1), selects: the first whose running sum of weights is
/// greater than unit × total, else the last. Throws std::invalid_argument for weights that
/// cannot be drawn from (see Plante::recolter).
std::size_t draw_rank(std::span<const double> weights, double unit);

}  // namespace core
