#include "tarvelune/core/entity.hpp"

#include <algorithm>
#include <utility>

namespace core {
namespace {

// Wide arithmetic, so a huge step cannot overflow before it is clamped.
int clamp_axis(int coord, int delta, int grid_size) {
    const long long moved = static_cast<long long>(coord) + delta;
    const long long last = static_cast<long long>(grid_size) - 1;
    return static_cast<int>(std::max(0LL, std::min(last, moved)));
}

}  // namespace

void Entity::move(int dx, int dy, int grid_size) {
    grid_pos = GridPos{clamp_axis(grid_pos.x, dx, grid_size), clamp_axis(grid_pos.y, dy, grid_size)};
}

ScoreModifier Score::add_modifier(ScoreModifier fn) {
    _modifiers.push_back(fn);
    return fn;
}

double Score::compute() const {
    double result = value;
    // By index and on a copy: a modifier that registers another one may move the list while it runs.
    for (std::size_t i = 0; i < _modifiers.size(); ++i) {
        const ScoreModifier modifier = _modifiers[i];
        result = modifier(result);
    }
    return result;
}

void Score::add(double amount) { value += amount; }

void Score::clamp(double min_val, double max_val) {
    // In this order min_val wins when the range is empty.
    value = std::max(min_val, std::min(max_val, value));
}

}  // namespace core
