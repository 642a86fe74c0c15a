// One whole farm frame on an offscreen 1280 x 720 surface: clearing, then 144 tiles, N plants
// and the player through the renderer and the farm's draw hooks. Heap allocations made during
// the timed frames are counted through a replaced global operator new.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "app/draw_hooks.hpp"
#include "tarvelune/engine/renderer.hpp"
#include "tarvelune/graphics/draw.hpp"
#include "tarvelune/graphics/surface.hpp"
#include "tests/support/hook_lists.hpp"

namespace {
std::size_t _allocations = 0;
}  // namespace

// Out of line, both ways: once inlined, GCC pairs malloc with the delete-expression and warns.
[[gnu::noinline]] void* operator new(std::size_t size) {
    ++_allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { ::operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { ::operator delete(p); }

namespace {

constexpr int GRID = 12;

// What the farm screen points its plant items at; the hooks never look inside.
struct Plant {
    int x, y;
};

std::vector<Plant> scatter(std::size_t count) {
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> cell(0, GRID - 1);
    std::vector<Plant> plants(count);
    for (Plant& p : plants) p = {cell(random), cell(random)};
    return plants;
}

// The items in the farm screen's order: tiles, plants, player.
void build_items(std::vector<engine::DrawItem>& items, const std::vector<Plant>& plants, const Plant& player) {
    items.clear();
    for (int x = 0; x < GRID; ++x)
        for (int y = 0; y < GRID; ++y) items.emplace_back("tile", x, y, 100);
    for (const Plant& p : plants) items.emplace_back("plante", p.x, p.y, &p);
    items.emplace_back("player", player.x, player.y, &player);
}

struct Farm {
    Farm() {
        static const bool registered = (app::register_draw_hooks(), true);
        (void)registered;
    }
    gfx::Surface surface = gfx::Surface::create(1280, 720);
    engine::IsoCamera iso{64, 32};
    engine::Camera camera{1280, 720};
    engine::IsoRenderer renderer{camera, iso};
};

void report(benchmark::State& state, std::size_t allocations_before) {
    const auto frames = static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] = static_cast<double>(_allocations - allocations_before) / frames;
    state.SetComplexityN(GRID * GRID + state.range(0) + 1);  // items drawn a frame
}

void BM_ClearOnly(benchmark::State& state) {
    Farm farm;
    for (auto _ : state) {
        gfx::fill(farm.surface, {30, 30, 30});
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ClearOnly)->Unit(benchmark::kMillisecond);

// The item list is built once, as the farm screen keeps its buffer from frame to frame.
void BM_FarmFrame(benchmark::State& state) {
    Farm farm;
    const std::vector<Plant> plants = scatter(static_cast<std::size_t>(state.range(0)));
    const Plant player{5, 5};
    std::vector<engine::DrawItem> items;
    build_items(items, plants, player);
    farm.renderer.render(farm.surface, items);  // warm: the order buffer takes its size

    const std::size_t before = _allocations;
    for (auto _ : state) {
        gfx::fill(farm.surface, {30, 30, 30});
        farm.renderer.render(farm.surface, items);
        benchmark::ClobberMemory();
    }
    report(state, before);
}
BENCHMARK(BM_FarmFrame)
    ->Arg(0)->Arg(1000)->Arg(10000)->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

// The items rebuilt every frame into the same vector (clear, then emplace_back).
void BM_FarmFrameRebuilt(benchmark::State& state) {
    Farm farm;
    const std::vector<Plant> plants = scatter(static_cast<std::size_t>(state.range(0)));
    const Plant player{5, 5};
    std::vector<engine::DrawItem> items;
    build_items(items, plants, player);
    farm.renderer.render(farm.surface, items);

    const std::size_t before = _allocations;
    for (auto _ : state) {
        gfx::fill(farm.surface, {30, 30, 30});
        build_items(items, plants, player);
        farm.renderer.render(farm.surface, items);
        benchmark::ClobberMemory();
    }
    report(state, before);
}
BENCHMARK(BM_FarmFrameRebuilt)
    ->Arg(0)->Arg(1000)->Arg(10000)->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace

namespace {

// The engine's own share: the same frame through hooks that only test their kind, so no pixel
// is written and what is left is ordering, projection and the hook chain.
bool takes_tile(gfx::Surface&, std::string_view kind, gfx::ScreenPos, const std::any&) { return kind == "tile"; }
bool takes_plante(gfx::Surface&, std::string_view kind, gfx::ScreenPos, const std::any&) { return kind == "plante"; }
bool takes_player(gfx::Surface&, std::string_view kind, gfx::ScreenPos, const std::any&) { return kind == "player"; }

void BM_RenderWithoutDrawing(benchmark::State& state) {
    Farm farm;
    const support::EmptyHookLists farm_hooks_kept;  // the farm's hooks, given back at the end
    engine::on_draw(takes_tile);
    engine::on_draw(takes_plante);
    engine::on_draw(takes_player);
    const std::vector<Plant> plants = scatter(static_cast<std::size_t>(state.range(0)));
    const Plant player{5, 5};
    std::vector<engine::DrawItem> items;
    build_items(items, plants, player);
    farm.renderer.render(farm.surface, items);

    const std::size_t before = _allocations;
    for (auto _ : state) {
        farm.renderer.render(farm.surface, items);
        benchmark::ClobberMemory();
    }
    report(state, before);
}
BENCHMARK(BM_RenderWithoutDrawing)
    ->Arg(0)->Arg(1000)->Arg(10000)->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace
