// Picking the cell under one pixel: on the farm's 1280 x 720 view, on the edges and corners
// where several tiles meet, and on a 1024 x 1024 grid scrolled far from the origin; and the item
// on top at a pixel, by drawing, in a scene of 10,000 items.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <vector>

#include "tarvelune/engine/camera.hpp"
#include "tarvelune/engine/iso_math.hpp"
#include "tarvelune/engine/ground_sides.hpp"
#include "tarvelune/engine/item_picking.hpp"
#include "tarvelune/engine/picking.hpp"
#include "tarvelune/engine/renderer.hpp"
#include "tarvelune/engine/tile_shape.hpp"
#include "tarvelune/graphics/draw.hpp"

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

// Picking by drawing in a scene of 10,000 items on a 1280 x 720 view: a 100 x 100 ground of flat
// tiles (arg 0), or an 80 x 80 one with 3,600 trees and walkers standing in boxes on it, some of
// its cells raised (arg 1). Each pick finds the items that can reach the pixel and draws them
// there again; with boxes, the view's whole order is made once and kept while the scene stands.
void BM_PickItemAmong10000(benchmark::State& state) {
    const bool boxes = state.range(0) == 1;
    const int side = boxes ? 80 : 100;
    static const bool registered = [] {
        engine::on_draw([](gfx::Surface& s, std::string_view kind, engine::ScreenPos a, const std::any&) {
            const engine::IsoCamera& iso = *engine::drawing_projection();
            const engine::DrawItem& item = *engine::drawing_item();
            if (kind == "tile") {
                const double up = item.box ? item.box->height * iso.drawn_level_height() : 0;
                gfx::fill_polygon(s, gfx::Color{90, 140, 60}, engine::tile_diamond({a.x, a.y - up}, iso));
                if (up > 0) engine::draw_ground_sides(s, {a.x, a.y - up}, iso, {item.box->height, item.box->height},
                                                      {120, 92, 62}, {92, 70, 48});
                return true;
            }
            gfx::fill_polygon(s, gfx::Color{40, 100, 40}, engine::box_outline(a, *item.box, iso));
            return true;
        });
        return true;
    }();
    (void)registered;
    std::vector<engine::WorldBox> held;
    held.reserve(10000);
    std::vector<engine::DrawItem> items;
    std::mt19937 random(99);
    for (int x = 0; x < side; ++x)
        for (int y = 0; y < side; ++y) {
            const engine::WorldBox* box = nullptr;
            if (boxes && (x * 7 + y * 3) % 11 == 0) box = &held.emplace_back(engine::WorldBox{.height = 1});
            items.push_back({"tile", x, y, {}, box});
        }
    while (items.size() < 10000) {
        const int x = int(random() % side), y = int(random() % side);
        const double e = (x * 7 + y * 3) % 11 == 0 ? 1 : 0;
        items.push_back({"thing", x, y, {}, &held.emplace_back(engine::WorldBox{.w = 0.5, .h = 0.5, .x = 0.25, .y = 0.25, .elevation = e, .height = 2})});
    }
    engine::IsoCamera iso{64, 32, side};
    engine::Camera camera(1280, 720);
    camera.centre_on(iso, side / 2, side / 2);
    engine::IsoRenderer renderer(camera, iso);
    renderer.margin = {32, 64, 32, 48};
    const std::vector<Pixel> pixels = window_pixels(iso, camera, side, true);
    std::size_t k = 0;
    for (auto _ : state) {
        const Pixel p = pixels[k++ & (PIXELS - 1)];
        benchmark::DoNotOptimize(engine::pick_item(renderer, items, p.x, p.y));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PickItemAmong10000)->ArgName("boxes")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
