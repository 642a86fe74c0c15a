#include "app/eco.hpp"

#include <cmath>
#include <limits>

namespace app {

std::optional<core::Score> _eco_score_ref;

void create_eco_score() {
    _eco_score_ref.emplace();
    _eco_score_ref->value = 100.0;
}

double bonus_eco(core::Plante& /*plante*/, double valeur) {
    if (_eco_score_ref && _eco_score_ref->compute() > 80) return valeur * 1.2;
    return valeur;
}

void register_eco_bonus() { core::on_harvest(bonus_eco); }

int tile_eco_value(double score) {
    if (std::isnan(score)) return 0;
    // Every double in this range truncates to a valid int; the bounds themselves are ints.
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    if (score <= lowest) return std::numeric_limits<int>::min();
    if (score >= highest) return std::numeric_limits<int>::max();
    return static_cast<int>(score);
}

}  // namespace app
