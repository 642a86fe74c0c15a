// A zoomed frame against an unzoomed one, on a 1280 x 720 surface: a 64 x 64 map whose ground is
// images (four 64 x 32 diamonds with clear corners, from one atlas) with 500 standing sprites (64
// x 64, half-transparent rims), or the same map in shapes (filled diamonds). At zoom 1, 0.5 and
// 2: drawn whole, or moved by a scroll of 10 px a frame (both zooms keep a 64 x 32 tile's anchors
// on whole pixels); and drawn whole with an atlas never drawn at that zoom before, so that every
// copy is made in the frame, which is what keeping them saves. The counters say how many items were drawn a frame: at 0.5
// four times as much of the map is in view as at 1, at 2 a quarter.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "tarvelune/engine/renderer.hpp"
#include "tarvelune/engine/tile_shape.hpp"
#include "tarvelune/graphics/draw.hpp"
#include "tarvelune/graphics/image.hpp"
#include "tarvelune/graphics/surface.hpp"
#include "tests/support/hook_lists.hpp"

namespace {

constexpr int MAP = 64;
constexpr gfx::Color BACKGROUND{30, 30, 30};

// Four ground tiles side by side, then two standing sprites.
gfx::Image make_atlas() {
    constexpr int W = 4 * 64 + 2 * 64;
    constexpr int H = 64;
    std::vector<gfx::Rgba> pixels(std::size_t(W) * H);
    for (int t = 0; t < 4; ++t)
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) {
                // Inside the diamond hanging from (32, 0): |x - 32| / 32 + |y - 16| / 16 <= 1.
                const bool inside = std::abs(2 * x - 63) + 2 * std::abs(2 * y - 31) <= 64;
                pixels[std::size_t(y) * W + std::size_t(t * 64 + x)] =
                    inside ? gfx::Rgba{std::uint8_t(60 + 40 * t), 140, 60, 255} : gfx::Rgba{};
            }
    for (int s = 0; s < 2; ++s)
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const int dx = x - 32, dy = y - 32;
                const int d2 = dx * dx + dy * dy;
                const std::uint8_t a = d2 < 24 * 24 ? 255 : d2 < 28 * 28 ? 128 : 0;
                pixels[std::size_t(y) * W + std::size_t(256 + s * 64 + x)] = {200, std::uint8_t(80 + 100 * s), 40, a};
            }
    return gfx::Image::from_pixels(W, H, pixels);
}

// Made anew for the frames that find no kept copy.
std::optional<gfx::Image> _atlas;

const gfx::Image& atlas() {
    if (!_atlas) _atlas = make_atlas();
    return *_atlas;
}

std::int64_t _drawn = 0;

bool draw_image_item(gfx::Surface& surface, std::string_view kind, gfx::ScreenPos pos, const std::any& data) {
    const double zoom = engine::drawing_projection()->zoom;
    const int variant = std::any_cast<int>(data);
    ++_drawn;
    if (kind == "ground") {
        gfx::draw_sprite(surface, atlas(), {{variant * 64, 0, 64, 32}, {32, 0}}, pos, zoom);
    } else {
        gfx::draw_sprite(surface, atlas(), {{256 + variant * 64, 0, 64, 64}, {32, 56}}, pos, zoom);
    }
    return true;
}

bool draw_shape_item(gfx::Surface& surface, std::string_view kind, gfx::ScreenPos pos, const std::any& data) {
    const engine::IsoCamera& iso = *engine::drawing_projection();
    const int variant = std::any_cast<int>(data);
    ++_drawn;
    const auto diamond = engine::tile_diamond(pos, iso);
    if (kind == "ground") {
        gfx::fill_polygon(surface, {std::uint8_t(60 + 40 * variant), 140, 60}, diamond);
    } else {
        const auto x = gfx::whole_pixel(pos.x);
        const auto y = gfx::whole_pixel(pos.y);
        if (x && y) gfx::fill_circle(surface, {200, 80, 40}, *x, *y - int(24 * iso.zoom), int(24 * iso.zoom));
    }
    return true;
}

enum class Look { images, shapes };
enum class Work { whole, moved, first };

struct Town {
    explicit Town(double zoom) {
        iso.zoom = zoom;
        iso.width = MAP;
        iso.height = MAP;
        renderer.margin = {32, 64, 32, 32};
        std::mt19937 random(2024);
        for (int x = 0; x < MAP; ++x)
            for (int y = 0; y < MAP; ++y) items.push_back({"ground", x, y, int(random() % 4)});
        for (int k = 0; k < 500; ++k) items.push_back({"object", int(random() % MAP), int(random() % MAP), int(random() % 2)});
        camera.centre_on(iso, MAP / 2, MAP / 2);
        camera.scroll = {std::floor(camera.scroll.x), std::floor(camera.scroll.y)};
    }
    gfx::Surface surface = gfx::Surface::create(1280, 720);
    engine::IsoCamera iso{64, 32};
    engine::Camera camera{1280, 720};
    engine::IsoRenderer renderer{camera, iso};
    std::vector<engine::DrawItem> items;
};

void BM_ZoomedFrame(benchmark::State& state, Look look, Work work, double zoom) {
    const support::EmptyHookLists own_hooks;  // whatever was registered, given back at the end
    engine::on_draw(look == Look::images ? draw_image_item : draw_shape_item);
    Town town(zoom);
    town.renderer.render_frame(town.surface, BACKGROUND, town.items);  // warm: copies made, buffers sized
    _drawn = 0;
    std::int64_t n = 0;
    for (auto _ : state) {
        // 10 px right for 20 frames, then back.
        town.camera.scroll.x += (n / 20) % 2 ? 10 : -10;
        if (work == Work::whole) town.surface.mark_drawn();
        if (work == Work::first) {
            // An atlas that has never been drawn at this zoom: every copy is made in the frame.
            state.PauseTiming();
            _atlas = make_atlas();
            town.surface.mark_drawn();
            state.ResumeTiming();
        }
        town.renderer.render_frame(town.surface, BACKGROUND, town.items);
        benchmark::ClobberMemory();
        ++n;
    }
    state.counters["items_drawn"] = double(_drawn) / double(state.iterations());
    state.counters["moved"] = town.renderer.last_frame() == engine::FrameWork::moved;
}

#define ZOOM_FRAMES(look, work)                                                                            \
    BENCHMARK_CAPTURE(BM_ZoomedFrame, look##_##work##_1, Look::look, Work::work, 1.0)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(BM_ZoomedFrame, look##_##work##_0_5, Look::look, Work::work, 0.5)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(BM_ZoomedFrame, look##_##work##_2, Look::look, Work::work, 2.0)->Unit(benchmark::kMillisecond)

ZOOM_FRAMES(images, whole);
ZOOM_FRAMES(images, moved);
ZOOM_FRAMES(shapes, whole);
ZOOM_FRAMES(shapes, moved);
ZOOM_FRAMES(images, first);

}  // namespace
