// Picking the cell under one pixel: on the farm's 1280 x 720 view, on the edges and corners
// where several tiles meet, and on a 1024 x 1024 grid scrolled far from the origin.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <vector>

#include "tarvelune/engine/camera.hpp"
#include "tarvelune/engine/iso_math.hpp"
#include "tarvelune/engine/picking.hpp"

namespace {

struct Pixel {
    int x, y;
};

constexpr std::size_t PIXELS = 4096;  // a power of two, cycled through

// Pixels drawn at random from the window, or only from those a tile covers.
std::vector<Pixel> window_pixels(const engine::IsoCamera& iso, const engine::Camera& camera, int grid,
                                 bool on_map_only) {
    std::mt19937 random(2026);
    std::uniform_int_distribution<int> across(0, camera.width - 1);
    std::uniform_int_distribution<int> down(0, camera.height - 1);
    std::vector<Pixel> out;
    while (out.size() < PIXELS) {
        const Pixel p{across(random), down(random)};
        if (!on_map_only || engine::pick_cell(iso, camera, grid, grid, p.x, p.y)) out.push_back(p);
    }
    return out;
}

void pick_all(benchmark::State& state, const engine::IsoCamera& iso, const engine::Camera& camera, int grid,
              const std::vector<Pixel>& pixels) {
    std::size_t k = 0;
    for (auto _ : state) {
        const Pixel p = pixels[k++ & (PIXELS - 1)];
        benchmark::DoNotOptimize(engine::pick_cell(iso, camera, grid, grid, p.x, p.y));
    }
    state.SetItemsProcessed(state.iterations());
}

// Arg: 1 for pixels on the map only, 0 for the whole window (about half of it is off the map).
void BM_PickFarmPixel(benchmark::State& state) {
    engine::IsoCamera iso{64, 32, 12, 1};
    const engine::Camera camera(1280, 720);
    pick_all(state, iso, camera, 12, window_pixels(iso, camera, 12, state.range(0) == 1));
}
BENCHMARK(BM_PickFarmPixel)->Arg(1)->Arg(0);

// Pixels on the tiles' shared edges and corners, where two to four tiles are tested.
void BM_PickFarmEdgePixel(benchmark::State& state) {
    engine::IsoCamera iso{64, 32};
    const engine::Camera camera(1280, 720);
    std::vector<Pixel> pixels;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> cell(0, 11);
    std::uniform_int_distribution<int> along(0, 16);
    while (pixels.size() < PIXELS) {
        // A point on the lower right or lower left edge of a tile, corners included.
        const engine::ScreenPos anchor = camera.apply(iso.to_screen(cell(random), cell(random)));
        const int t = along(random);
        const int side = pixels.size() % 2 == 0 ? 1 : -1;
        pixels.push_back({static_cast<int>(anchor.x) + side * (32 - 2 * t), static_cast<int>(anchor.y) + 16 + t});
    }
    pick_all(state, iso, camera, 12, pixels);
}
BENCHMARK(BM_PickFarmEdgePixel);

// A large map, scrolled to a fractional spot far from the origin.
void BM_PickLargeGridPixel(benchmark::State& state) {
    engine::IsoCamera iso{64, 32, 1024, 3};
    engine::Camera camera(1280, 720);
    camera.scroll = {-1234.75, -20000.5};
    pick_all(state, iso, camera, 1024, window_pixels(iso, camera, 1024, true));
}
BENCHMARK(BM_PickLargeGridPixel);

}  // namespace
