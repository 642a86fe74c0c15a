// Each of our drawing operations alone, at the farm's sizes, on a 1280 × 720 surface.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "tarvelune/graphics/draw.hpp"
#include "tarvelune/graphics/surface.hpp"

namespace {

// Times one drawing call per pass of the benchmark loop. Each benchmark hands a lambda with no
// captures to run, which picks the surface by the benchmark's argument and calls the lambda on it
// until the library has enough passes. The surfaces are shared by the whole program and never
// cleared in between, so each benchmark draws over what the ones before it left.
constexpr gfx::Color INK{100, 100, 50};
// A diamond 64 wide and 32 high about (640, 196), clockwise from its top corner, all on whole
// pixels.
constexpr std::array<gfx::ScreenPos, 4> TILE{{{640, 180}, {672, 196}, {640, 212}, {608, 196}}};

// Both surfaces are made on the first call, whichever is asked for, and kept until the program
// ends. Every argument but 32 gets the 16-bit one, and a benchmark that comes here must be
// registered with an Arg, as range(0) reads it.
gfx::Surface& target(const benchmark::State& state) {
    static gfx::Surface wide = gfx::Surface::create(1280, 720, gfx::PixelLayout::rgb888);
    static gfx::Surface narrow = gfx::Surface::create(1280, 720, gfx::PixelLayout::rgb565);
    return state.range(0) == 32 ? wide : narrow;
}

template <typename Draw>
void run(benchmark::State& state, Draw draw) {
    // Fetched before the loop, so that making the surfaces is not timed.
    gfx::Surface& surface = target(state);
    for (auto _ : state) {
        draw(surface);
        // Makes the compiler treat the pixels as read, so it cannot drop or merge the writes of
        // successive passes.
        benchmark::ClobberMemory();
    }
}

void BM_Fill(benchmark::State& state) {
    run(state, [](gfx::Surface& s) { gfx::fill(s, INK); });
}

void BM_FillPolygon_Tile(benchmark::State& state) {
    run(state, [](gfx::Surface& s) { gfx::fill_polygon(s, INK, TILE); });
}

// Corners off the pixel grid take the floating-point filler rather than the integer one.
void BM_FillPolygon_TileFractional(benchmark::State& state) {
    // Static, so that the lambda can name it without capturing it.
    static constexpr std::array<gfx::ScreenPos, 4> tile{{{640.5, 180.25}, {672.5, 196.25}, {640.5, 212.25}, {608.5, 196.25}}};
    run(state, [](gfx::Surface& s) { gfx::fill_polygon(s, INK, tile); });
}

// A concave shape takes the general even-odd filler rather than the four-corner one.
void BM_FillPolygon_Concave(benchmark::State& state) {
    // The fourth corner, at x 630, cuts into the side that runs down x 608, which makes the shape
    // concave. The first corner is repeated at the end to close it.
    static const std::vector<gfx::ScreenPos> arrow{{608, 180}, {672, 196}, {608, 212}, {630, 196}, {608, 180}};
    run(state, [](gfx::Surface& s) { gfx::fill_polygon(s, INK, arrow); });
}

void BM_DrawPolygon_Tile(benchmark::State& state) {
    run(state, [](gfx::Surface& s) { gfx::draw_polygon(s, INK, TILE, 1); });
}

void BM_DrawPolygon_TileFarOff(benchmark::State& state) {
    // The surface lies wholly inside this shape: near x 0 its edges pass at about y -750,000,000
    // and 750,000,000. No edge crosses a pixel, so the time is that of handling an outline that is
    // out of sight.
    static constexpr std::array<gfx::ScreenPos, 4> far{{{-1e9, -1e9}, {1e9, -5e8}, {1e9, 1e9}, {-1e9, 5e8}}};
    run(state, [](gfx::Surface& s) { gfx::draw_polygon(s, INK, far, 1); });
}

void BM_FillRect_Stem(benchmark::State& state) {
    // Spans x 635 to 645 and y 160 to 180, so it stands centred on TILE's top corner.
    run(state, [](gfx::Surface& s) { gfx::fill_rect(s, INK, 635, 160, 10, 20); });
}

void BM_FillCircle_Player(benchmark::State& state) {
    run(state, [](gfx::Surface& s) { gfx::fill_circle(s, INK, 640, 180, 10); });
}

// A HUD's translucent panel behind a line of text: 400 × 60 pixels at 160 of 255.
void BM_FillRect_TranslucentPanel(benchmark::State& state) {
    run(state, [](gfx::Surface& s) { gfx::fill_rect(s, gfx::Rgba{0, 0, 0, 160}, 20, 20, 400, 60); });
}

// A highlight over one tile.
void BM_FillPolygon_TranslucentTile(benchmark::State& state) {
    run(state, [](gfx::Surface& s) { gfx::fill_polygon(s, gfx::Rgba{255, 255, 255, 96}, TILE); });
}

BENCHMARK(BM_Fill)->ArgName("bits")->Arg(32)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillPolygon_Tile)->ArgName("bits")->Arg(32)->Arg(16);
BENCHMARK(BM_FillPolygon_TileFractional)->ArgName("bits")->Arg(32);
BENCHMARK(BM_FillPolygon_Concave)->ArgName("bits")->Arg(32)->Arg(16);
BENCHMARK(BM_DrawPolygon_Tile)->ArgName("bits")->Arg(32)->Arg(16);
BENCHMARK(BM_DrawPolygon_TileFarOff)->ArgName("bits")->Arg(32);
BENCHMARK(BM_FillRect_Stem)->ArgName("bits")->Arg(32)->Arg(16);
BENCHMARK(BM_FillCircle_Player)->ArgName("bits")->Arg(32)->Arg(16);
BENCHMARK(BM_FillRect_TranslucentPanel)->ArgName("bits")->Arg(32)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillPolygon_TranslucentTile)->ArgName("bits")->Arg(32)->Arg(16);

}  // namespace
