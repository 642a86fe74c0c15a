/*
 * A harvest draws a rarity by weight, scales the plant's base value by it, then passes the result
 * through one process-wide list of hooks. The weights are checked before the plant is touched, so
 * a refused draw changes nothing and runs no hook. Registering, viewing and swapping hooks all act
 * on that same list.
 */
#include "tarvelune/core/farming.hpp"

#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "internal/harvest_hooks.hpp"
#include "internal/random_source.hpp"

namespace core {

const std::array<std::string_view, 5> RARITES = {"Commun", "Rare", "Épique", "Légendaire", "Mythique"};

namespace {

std::vector<HarvestHook> _harvest_hooks;

}  // namespace

HarvestHook on_harvest(HarvestHook fn) {
    _harvest_hooks.push_back(fn);
    return fn;
}

std::span<const HarvestHook> harvest_hooks() { return _harvest_hooks; }

std::vector<HarvestHook> internal::exchange_harvest_hooks(std::vector<HarvestHook> hooks) {
    return std::exchange(_harvest_hooks, std::move(hooks));
}

std::size_t draw_rank(std::span<const double> weights, double unit) {
    if (weights.size() != RARITES.size())
        throw std::invalid_argument("poids_rarete holds " + std::to_string(weights.size()) +
                                    " weights, not one per rarity (" +
                                    std::to_string(RARITES.size()) + ")");
    double total = 0.0;
    for (double w : weights) {
        // NaN compares false with everything here, so a plain w < 0.0 would let it through.
        if (!(w >= 0.0)) throw std::invalid_argument("poids_rarete holds a negative or NaN weight");
        total += w;
    }
    if (!(total > 0.0) || !std::isfinite(total))
        throw std::invalid_argument("poids_rarete does not add up to a positive finite total");

    const double target = unit * total;
    double running = 0.0;
    for (std::size_t rank = 0; rank < weights.size(); ++rank) {
        running += weights[rank];
        // Strictly greater, so this loop never picks a zero weight, even for unit 0. With the
        // default weights (total 126.1), unit 0.8 gives target 100.88: 100 falls short, 120
        // passes, so rank 1.
        if (running > target) return rank;
    }
    return weights.size() - 1;  // unit × total rounded up to the total itself
}

double Plante::recolter() {
    const std::size_t rank = draw_rank(poids_rarete, internal::uniform_unit());
    rarete = RARITES[rank];
    double valeur = valeur_base * static_cast<double>(rank + 1);
    // By index and on a copy: a hook that registers another one may move the list while it runs.
    for (std::size_t i = 0; i < _harvest_hooks.size(); ++i) {
        const HarvestHook hook = _harvest_hooks[i];
        // The new rarete is already set when hooks see the plant.
        valeur = hook(*this, valeur);
    }
    return valeur;
}

}  // namespace core
