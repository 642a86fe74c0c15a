#include "internal/random_source.hpp"

#include <cstdint>
#include <random>

namespace core::internal {
namespace {

std::mt19937_64& generator() {
    static std::mt19937_64 engine = [] {
        std::random_device entropy;
        std::seed_seq seed{entropy(), entropy(), entropy(), entropy()};
        return std::mt19937_64(seed);
    }();
    return engine;
}

}  // namespace

double uniform_unit() {
    // The top 53 bits on the grid of doubles in [0, 1): exactly uniform and never 1.0, which
    // generate_canonical does not promise everywhere.
    return static_cast<double>(generator()() >> 11) * 0x1.0p-53;
}

}  // namespace core::internal
