// One empty-farm frame (clear, 144 filled and outlined tiles, a stem and the player's dot) on a
// 1280 × 720 offscreen surface, drawn three ways: SDL2_gfx on a software renderer (when it is installed), SDL's own
// renderer (geometry, lines, rectangles), and our span filler. Each run also counts the pixels
// in which its picture differs from ours.
#include <benchmark/benchmark.h>

#include <SDL.h>
#ifdef TARVELUNE_BENCH_SDL2_GFX
#include <SDL2_gfxPrimitives.h>
#endif

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/internal/sdl_access.hpp"
#include "tarvelune/graphics/draw.hpp"
#include "tarvelune/graphics/surface.hpp"

namespace {

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;
// Has to stay black as long as BM_Frame_Ours_SDLClear clears with a raw 0, or that bench would
// draw another picture than the rest.
constexpr SDL_Color BACKGROUND{0, 0, 0, 255};
constexpr SDL_Color GROUND{100, 100, 50, 255};
constexpr SDL_Color OUTLINE{20, 20, 20, 255};
constexpr SDL_Color STEM{0, 200, 80, 255};
constexpr SDL_Color PLAYER{255, 50, 50, 255};

struct Point {
    int x;
    int y;
};

// Anchors as the farm lays its tiles out in its first orientation.
std::vector<Point> anchors() {
    std::vector<Point> out;
    for (int y = 0; y < 12; ++y) {
        // x - y runs from -11 to 11 and x + y from 0 to 22, so anchors span 288 to 992 across and
        // 180 to 532 down. With 32 pixels more for the corners, the whole farm stays inside the
        // surface and nothing is clipped.
        for (int x = 0; x < 12; ++x) out.push_back({640 + 32 * (x - y), 180 + 16 * (x + y)});
    }
    return out;
}

// Top, right, bottom, left, from the anchor at the top: (640, 180) gives (640, 180), (672, 196),
// (640, 212), (608, 196). The triangle indices in draw_sdl_renderer rely on this order.
std::array<Point, 4> corners(Point a) { return {{{a.x, a.y}, {a.x + 32, a.y + 16}, {a.x, a.y + 32}, {a.x - 32, a.y + 16}}}; }

gfx::Color ours(SDL_Color c) { return {c.r, c.g, c.b}; }

// Kept apart from the clear so that BM_Frame_Ours_SDLClear can put another clear before the same
// drawing. Every drawing path keeps this order, each tile filled and then outlined, with the stem
// and the dot last, since later shapes cover earlier ones.
void draw_ours_after_clear(gfx::Surface& surface, const std::vector<Point>& tiles) {
    for (const Point a : tiles) {
        std::array<gfx::ScreenPos, 4> diamond;
        const auto c = corners(a);
        for (int i = 0; i < 4; ++i) diamond[i] = {double(c[i].x), double(c[i].y)};
        gfx::fill_polygon(surface, ours(GROUND), diamond);
        gfx::draw_polygon(surface, ours(OUTLINE), diamond, 1);
    }
    gfx::fill_rect(surface, ours(STEM), 635, 160, 10, 20);
    gfx::fill_circle(surface, ours(PLAYER), 640, 180, 10);
}

void draw_ours(gfx::Surface& surface, const std::vector<Point>& tiles) {
    gfx::fill(surface, ours(BACKGROUND));
    draw_ours_after_clear(surface, tiles);
}

#ifdef TARVELUNE_BENCH_SDL2_GFX
void draw_sdl2_gfx(SDL_Renderer* renderer, const std::vector<Point>& tiles) {
    SDL_SetRenderDrawColor(renderer, BACKGROUND.r, BACKGROUND.g, BACKGROUND.b, 255);
    SDL_RenderClear(renderer);
    for (const Point a : tiles) {
        const auto c = corners(a);
        // SDL2_gfx takes 16-bit coordinates in separate x and y arrays; the farm's corners, at
        // most 1024, fit without loss.
        const std::array<Sint16, 4> vx{Sint16(c[0].x), Sint16(c[1].x), Sint16(c[2].x), Sint16(c[3].x)};
        const std::array<Sint16, 4> vy{Sint16(c[0].y), Sint16(c[1].y), Sint16(c[2].y), Sint16(c[3].y)};
        filledPolygonRGBA(renderer, vx.data(), vy.data(), 4, GROUND.r, GROUND.g, GROUND.b, 255);
        polygonRGBA(renderer, vx.data(), vy.data(), 4, OUTLINE.r, OUTLINE.g, OUTLINE.b, 255);
    }
    // boxRGBA takes both corners as inclusive, so 635 to 644 and 160 to 179 make the same 10 x 20
    // stem that fill_rect is given by size.
    boxRGBA(renderer, 635, 160, 644, 179, STEM.r, STEM.g, STEM.b, 255);
    filledCircleRGBA(renderer, 640, 180, 10, PLAYER.r, PLAYER.g, PLAYER.b, 255);
    // SDL may queue render commands; the flush makes the drawing happen within the timed
    // iteration.
    SDL_RenderFlush(renderer);
}
#endif

// The disc as one rectangle a row, as SDL's renderer has no disc of its own.
std::vector<SDL_Rect> disc_rows(int cx, int cy, int r) {
    // Each row is widened while its end pixel stays within the radius. For r = 10, the middle row
    // has half = 10 and is 21 pixels wide, dy = 6 has half = 8 (64 + 36 = 100) and is 17 wide, and
    // dy = 10 is a single pixel.
    std::vector<SDL_Rect> rows;
    for (int dy = -r; dy <= r; ++dy) {
        int half = 0;
        while ((half + 1) * (half + 1) + dy * dy <= r * r) ++half;
        rows.push_back({cx - half, cy + dy, 2 * half + 1, 1});
    }
    return rows;
}

void draw_sdl_renderer(SDL_Renderer* renderer, const std::vector<Point>& tiles, const std::vector<SDL_Rect>& disc) {
    // Two triangles split the diamond along its line from top to bottom corner.
    static constexpr std::array<int, 6> triangles{0, 1, 2, 0, 2, 3};
    SDL_SetRenderDrawColor(renderer, BACKGROUND.r, BACKGROUND.g, BACKGROUND.b, 255);
    SDL_RenderClear(renderer);
    // Set once for all the outlines: the fills between them take their colour from the vertices,
    // not from the draw colour.
    SDL_SetRenderDrawColor(renderer, OUTLINE.r, OUTLINE.g, OUTLINE.b, 255);
    for (const Point a : tiles) {
        const auto c = corners(a);
        std::array<SDL_Vertex, 4> vertices{};
        std::array<SDL_Point, 5> outline{};
        for (int i = 0; i < 4; ++i) {
            vertices[i].position = {float(c[i].x), float(c[i].y)};
            vertices[i].color = GROUND;
            outline[i] = {c[i].x, c[i].y};
        }
        // SDL_RenderDrawLines does not close the figure, so the first corner is given again for
        // the fourth edge.
        outline[4] = outline[0];
        SDL_RenderGeometry(renderer, nullptr, vertices.data(), 4, triangles.data(), 6);
        SDL_RenderDrawLines(renderer, outline.data(), 5);
    }
    SDL_SetRenderDrawColor(renderer, STEM.r, STEM.g, STEM.b, 255);
    const SDL_Rect stem{635, 160, 10, 20};
    SDL_RenderFillRect(renderer, &stem);
    SDL_SetRenderDrawColor(renderer, PLAYER.r, PLAYER.g, PLAYER.b, 255);
    SDL_RenderFillRects(renderer, disc.data(), int(disc.size()));
    SDL_RenderFlush(renderer);
}

// Drawn with the same calls as BM_Frame_Ours, on a surface of the default layout; made once after
// the timed loop, for the comparison only.
gfx::Surface reference_frame() {
    gfx::Surface surface = gfx::Surface::create(WIDTH, HEIGHT);
    draw_ours(surface, anchors());
    return surface;
}

// Counts every pixel whose value differs at all, however little, so a slight shade counts as much
// as a missing shape. Both surfaces must be at least WIDTH x HEIGHT. The result is a double
// because benchmark counters are.
double pixels_differing(const gfx::Surface& a, const gfx::Surface& b) {
    int count = 0;
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) count += a.pixel(x, y) != b.pixel(x, y);
    }
    return count;
}

#ifdef TARVELUNE_BENCH_SDL2_GFX
void BM_Frame_SDL2_gfx(benchmark::State& state) {
    gfx::Surface surface = gfx::Surface::create(WIDTH, HEIGHT);
    // The software renderer draws straight into the surface's own pixels, so the surface must
    // outlive it, and the picture can be read back without a copy.
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(gfx::internal::sdl_surface(surface));
    if (renderer == nullptr) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    const auto tiles = anchors();
    for (auto _ : state) {
        draw_sdl2_gfx(renderer, tiles);
        benchmark::DoNotOptimize(gfx::internal::sdl_surface(surface)->pixels);
        benchmark::ClobberMemory();
    }
    // Destroyed before the surface is read, and outside the loop, so neither this nor the
    // comparison is timed.
    SDL_DestroyRenderer(renderer);
    state.counters["pixels_unlike_ours"] = pixels_differing(surface, reference_frame());
}
BENCHMARK(BM_Frame_SDL2_gfx)->Unit(benchmark::kMicrosecond);
#endif

void BM_Frame_SDL_Renderer(benchmark::State& state) {
    gfx::Surface surface = gfx::Surface::create(WIDTH, HEIGHT);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(gfx::internal::sdl_surface(surface));
    if (renderer == nullptr) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    const auto tiles = anchors();
    // Worked out before the loop, so the timing holds only the drawing of the rows. Centre and
    // radius must match the circle in draw_ours_after_clear, or the pixel count would include a
    // misplaced dot.
    const auto disc = disc_rows(640, 180, 10);
    for (auto _ : state) {
        draw_sdl_renderer(renderer, tiles, disc);
        // Lets the pixels' address escape, so that with ClobberMemory the compiler must treat the
        // frame's writes as seen and cannot drop them.
        benchmark::DoNotOptimize(gfx::internal::sdl_surface(surface)->pixels);
        benchmark::ClobberMemory();
    }
    SDL_DestroyRenderer(renderer);
    state.counters["pixels_unlike_ours"] = pixels_differing(surface, reference_frame());
}
BENCHMARK(BM_Frame_SDL_Renderer)->Unit(benchmark::kMicrosecond);

void BM_Frame_Ours(benchmark::State& state) {
    // The argument is the bits per pixel: 32 picks rgb888, any other value rgb565.
    const auto layout = state.range(0) == 32 ? gfx::PixelLayout::rgb888 : gfx::PixelLayout::rgb565;
    gfx::Surface surface = gfx::Surface::create(WIDTH, HEIGHT, layout);
    const auto tiles = anchors();
    for (auto _ : state) {
        draw_ours(surface, tiles);
        benchmark::DoNotOptimize(gfx::internal::sdl_surface(surface)->pixels);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Frame_Ours)->ArgName("bits")->Arg(32)->Arg(16)->Unit(benchmark::kMicrosecond);

// Ours again, but cleared with SDL_FillRect, whose stores bypass the cache.
void BM_Frame_Ours_SDLClear(benchmark::State& state) {
    gfx::Surface surface = gfx::Surface::create(WIDTH, HEIGHT);
    const auto tiles = anchors();
    for (auto _ : state) {
        // A null rectangle means the whole surface. The 0 is a raw pixel value, not a colour, and
        // comes out as black, the same as BACKGROUND.
        SDL_FillRect(gfx::internal::sdl_surface(surface), nullptr, 0);
        draw_ours_after_clear(surface, tiles);
        benchmark::DoNotOptimize(gfx::internal::sdl_surface(surface)->pixels);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_Frame_Ours_SDLClear)->Unit(benchmark::kMicrosecond);

// The part of every frame no drawing path can avoid.
void BM_Frame_ClearOnly(benchmark::State& state) {
    gfx::Surface surface = gfx::Surface::create(WIDTH, HEIGHT);
    for (auto _ : state) {
        // The same clear that draw_ours begins with, so its time shows how much of a frame is left
        // for the shapes.
        gfx::fill(surface, ours(BACKGROUND));
        benchmark::DoNotOptimize(gfx::internal::sdl_surface(surface)->pixels);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Frame_ClearOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
