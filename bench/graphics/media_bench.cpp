// Images and text as a frame uses them, on a 1280 × 720 surface of each layout (argument 32 or 16
// bits a pixel): a 64 × 32 sprite a thousand times over, and a line of text redrawn, both when the
// line is kept rendered and when it changes every time (a counter, say) and must be rendered anew.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tarvelune/graphics/image.hpp"
#include "tarvelune/graphics/surface.hpp"
#include "tarvelune/graphics/text.hpp"

namespace {

gfx::Surface& target(const benchmark::State& state) {
    static gfx::Surface wide = gfx::Surface::create(1280, 720, gfx::PixelLayout::rgb888);
    static gfx::Surface narrow = gfx::Surface::create(1280, 720, gfx::PixelLayout::rgb565);
    return state.range(0) == 32 ? wide : narrow;
}

// A 64 × 32 tile-sized sprite: a diamond, opaque inside, a half-transparent rim, clear outside.
gfx::Image sprite(bool opaque) {
    std::vector<gfx::Rgba> pixels;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            const double d = std::abs(x - 31.5) / 32 + std::abs(y - 15.5) / 16;
            const std::uint8_t a = opaque ? 255 : d < 0.9 ? 255 : d < 1.0 ? 128 : 0;
            pixels.push_back({std::uint8_t(x * 4), std::uint8_t(y * 8), 120, a});
        }
    }
    return gfx::Image::from_pixels(64, 32, pixels);
}

void draw_thousand(benchmark::State& state, const gfx::Image& image) {
    gfx::Surface& surface = target(state);
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            gfx::draw_image(surface, image, {double(i * 37 % 1216), double(i * 53 % 688)});
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_Sprite64x32_Blended_x1000(benchmark::State& state) {
    static const gfx::Image image = sprite(false);
    draw_thousand(state, image);
}

void BM_Sprite64x32_Opaque_x1000(benchmark::State& state) {
    static const gfx::Image image = sprite(true);
    draw_thousand(state, image);
}

const gfx::Font& font() {
    static const gfx::Font font = gfx::Font::find("DejaVu Sans");
    return font;
}

constexpr const char* LINE = "Eco score 100 - 12 sunflowers planted";

void BM_TextLine_Kept(benchmark::State& state) {
    gfx::Surface& surface = target(state);
    for (auto _ : state) {
        gfx::draw_text(surface, font(), LINE, {20, 20}, {255, 255, 255}, 20);
        benchmark::ClobberMemory();
    }
}

void BM_TextLine_ChangedEachTime(benchmark::State& state) {
    gfx::Surface& surface = target(state);
    std::string line = LINE;
    unsigned n = 0;
    for (auto _ : state) {
        line.replace(10, 3, std::to_string(100 + n++ % 900));
        gfx::draw_text(surface, font(), line, {20, 20}, {255, 255, 255}, 20);
        benchmark::ClobberMemory();
    }
}

void BM_TextLine_Measure(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(font().measure(LINE, 20));
}

BENCHMARK(BM_Sprite64x32_Blended_x1000)->Arg(32)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sprite64x32_Opaque_x1000)->Arg(32)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextLine_Kept)->Arg(32)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextLine_ChangedEachTime)->Arg(32)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextLine_Measure)->Unit(benchmark::kMicrosecond);

}  // namespace
