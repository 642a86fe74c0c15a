// Whole frames through IsoRenderer::render_frame, as a scrolling game draws them: drawn whole,
// or the last one moved by the scroll's step with only the uncovered strips drawn. Each is timed
// back to back and paced as the game paces it, one frame every 16.7 ms, so the surface has gone
// cold in the cache by the next frame as it has in the game. Then a big map: 256 x 256 tiles and
// 10,000 objects scrolled on an 800 x 600 surface, with items off the surface skipped or not.
#include <benchmark/benchmark.h>

#include <chrono>
#include <climits>
#include <random>
#include <thread>
#include <vector>

#include "app/draw_hooks.hpp"
#include "tarvelune/engine/renderer.hpp"
#include "tarvelune/graphics/draw.hpp"
#include "tarvelune/graphics/surface.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr gfx::Color BACKGROUND{30, 30, 30};
constexpr auto FRAME = std::chrono::microseconds(16667);

struct Plant {
    int x, y;
};

struct Scene {
    Scene(int width, int height, int grid, std::size_t plants) : surface(gfx::Surface::create(width, height)),
                                                                 iso{64, 32, grid}, camera{width, height} {
        static const bool registered = (app::register_draw_hooks(), true);
        (void)registered;
        renderer.margin = {32, 20, 32, 32};  // the farm's hooks
        std::mt19937 random(12345);
        std::uniform_int_distribution<int> cell(0, grid - 1);
        _plants.resize(plants);
        for (Plant& p : _plants) p = {cell(random), cell(random)};
        for (int x = 0; x < grid; ++x)
            for (int y = 0; y < grid; ++y) items.push_back({"tile", x, y, 100});
        for (const Plant& p : _plants) items.push_back({"plante", p.x, p.y, &p});
        items.push_back({"player", grid / 2, grid / 2, &_plants});
    }

    gfx::Surface surface;
    engine::IsoCamera iso;
    engine::Camera camera;
    engine::IsoRenderer renderer{camera, iso};
    std::vector<engine::DrawItem> items;

private:
    std::vector<Plant> _plants;
};

enum class Work { whole, moved, unskipped };

// The view goes 10 px right for 20 frames, then back, so the picture stays in sight.
void step(engine::Camera& camera, std::int64_t frame) { camera.scroll.x += (frame / 20) % 2 ? 10 : -10; }

void frame(Scene& scene, Work work, std::int64_t n) {
    step(scene.camera, n);
    switch (work) {
    case Work::whole:
        scene.surface.mark_drawn();  // not the renderer's picture any more: drawn whole
        scene.renderer.render_frame(scene.surface, BACKGROUND, scene.items);
        break;
    case Work::moved: scene.renderer.render_frame(scene.surface, BACKGROUND, scene.items); break;
    case Work::unskipped:
        gfx::fill(scene.surface, BACKGROUND);
        scene.renderer.render(scene.surface, scene.items);
        break;
    }
    benchmark::ClobberMemory();
}

// Back to back: one frame after the other, as fast as they come.
void run_back_to_back(benchmark::State& state, Scene& scene, Work work) {
    scene.renderer.render_frame(scene.surface, BACKGROUND, scene.items);
    std::int64_t n = 0;
    for (auto _ : state) frame(scene, work, n++);
}

// Paced: a frame at the start of every 16.7 ms, only the frame itself timed.
void run_paced(benchmark::State& state, Scene& scene, Work work) {
    scene.renderer.render_frame(scene.surface, BACKGROUND, scene.items);
    std::int64_t n = 0;
    auto next = Clock::now();
    for (auto _ : state) {
        std::this_thread::sleep_until(next);
        next += FRAME;
        const auto start = Clock::now();
        frame(scene, work, n++);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

void BM_FarmScroll(benchmark::State& state, Work work, bool paced) {
    Scene scene(1280, 720, 12, static_cast<std::size_t>(state.range(0)));
    paced ? run_paced(state, scene, work) : run_back_to_back(state, scene, work);
}
BENCHMARK_CAPTURE(BM_FarmScroll, whole, Work::whole, false)->Arg(0)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FarmScroll, moved, Work::moved, false)->Arg(0)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FarmScroll, whole_paced, Work::whole, true)
    ->Arg(0)->Arg(10000)->Iterations(240)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FarmScroll, moved_paced, Work::moved, true)
    ->Arg(0)->Arg(10000)->Iterations(240)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BigMapScroll(benchmark::State& state, Work work, bool paced) {
    Scene scene(800, 600, 256, 10000);
    scene.camera.scroll = {400, -2000};  // the middle of the map in view
    paced ? run_paced(state, scene, work) : run_back_to_back(state, scene, work);
}
BENCHMARK_CAPTURE(BM_BigMapScroll, unskipped, Work::unskipped, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BigMapScroll, whole, Work::whole, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BigMapScroll, moved, Work::moved, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BigMapScroll, whole_paced, Work::whole, true)
    ->Iterations(240)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BigMapScroll, moved_paced, Work::moved, true)
    ->Iterations(240)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
