// Frames as games other than the farm pay for them, on a 1280 x 720 surface over a harbour-like
// 64 x 64 map (four ground tiles from one atlas, 500 sprites among its cells):
//   - scrolled by the clock, Camera::update(0.0169 s) at 600 px/s, 10.14 px a frame, with a
//     line of HUD over the map, at zoom 1, 0.5 and 0.3; the HUD drawn after the frame and told
//     with overlay_drawn() (the only way before overlays), or kept as an engine::Overlay;
//   - a whole 64 x 64 and 256 x 256 map at zoom 0.25, drawn whole and scrolled;
//   - a paused game under a menu panel: at rest, and with the menu's highlight moving every
//     frame; the menu drawn over the game's picture after it (the only way before overlays), or
//     handed to the game's renderer as an overlay.
// The overlay cases build only where engine/overlay.hpp exists, so the same file measures the
// engine before it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "bench/engine/map_scene_pictures.hpp"
#include "tarvelune/engine/map_drawing.hpp"
#include "tarvelune/graphics/draw.hpp"
#include "tarvelune/graphics/image.hpp"
#include "tarvelune/graphics/keyboard.hpp"
#include "tarvelune/graphics/surface.hpp"
#include "tests/support/hook_lists.hpp"

#if __has_include("tarvelune/engine/overlay.hpp")
#include "tarvelune/engine/overlay.hpp"
#define HAVE_OVERLAYS 1
#endif

namespace {

constexpr gfx::Color BACKGROUND{16, 40, 70};
constexpr double FRAME_SECONDS = 0.0169;

// A HUD line: a dark band with light marks, as a line of text covers it.
constexpr gfx::Rect HUD{8, 8, 360, 22};
void draw_hud(gfx::Surface& surface) {
    gfx::fill_rect(surface, gfx::Rgba{0, 0, 0, 140}, HUD.x, HUD.y, HUD.w, HUD.h);
    for (int k = 0; k < 30; ++k) gfx::fill_rect(surface, {255, 236, 190}, HUD.x + 6 + k * 11, HUD.y + 6, 7, 10);
}

// A pause menu: a translucent panel in the middle, and a highlighted line.
constexpr gfx::Rect MENU{460, 260, 360, 200};
void draw_menu(gfx::Surface& surface, int selected) {
    gfx::fill_rect(surface, gfx::Rgba{0, 0, 20, 170}, MENU.x, MENU.y, MENU.w, MENU.h);
    gfx::fill_rect(surface, gfx::Rgba{255, 255, 120, 90}, MENU.x + 20, MENU.y + 30 + 40 * selected, MENU.w - 40, 30);
}

struct Scene {
    explicit Scene(int size, double zoom) {
        map.width = size;
        map.height = size;
        map.tile_width = 64;
        map.tile_height = 32;
        engine::Tileset ground;
        ground.tile_width = 64;
        ground.tile_height = 32;
        ground.columns = 4;
        ground.tile_count = 4;
        ground.image = bench_scene::ground_atlas();
        map.tilesets.push_back(ground);
        std::mt19937 random(2024);
        engine::TileLayer& cells = *map.add_tile_layer("ground").tiles();
        for (int x = 0; x < size; ++x)
            for (int y = 0; y < size; ++y) cells.set_cell(x, y, {1 + std::uint32_t(random() % 4)});
        map.add_tile_layer("objects").properties.set(engine::ITEMS_PROPERTY, true);
        for (int k = 0; k < 500; ++k)
            items.push_back({"object", int(random() % size), int(random() % size), int(random() % 2)});
        iso = engine::map_projection(map);
        iso.zoom = zoom;
        renderer.margin = {32, 64, 32, 32};
        camera.centre_on(iso, size / 2, size / 2);
        camera.speed_per_second = 600;
    }
    void frame() { renderer.render_frame(surface, BACKGROUND, map, items); }

    engine::TileMap map;
    gfx::Surface surface = gfx::Surface::create(1280, 720);
    engine::IsoCamera iso{64, 32};
    engine::Camera camera{1280, 720};
    engine::IsoRenderer renderer{camera, iso};
    std::vector<engine::DrawItem> items;
};

// Holds the right arrow, then the left, 40 frames each, so the view stays over the map.
class HeldArrows {
public:
    HeldArrows() { gfx::set_held_key_query([this](gfx::Key key) { return key == _held; }); }
    ~HeldArrows() { gfx::set_held_key_query({}); }
    HeldArrows(const HeldArrows&) = delete;
    HeldArrows& operator=(const HeldArrows&) = delete;
    void step(std::int64_t n) { _held = (n / 40) % 2 ? gfx::keys::left : gfx::keys::right; }

private:
    gfx::Key _held = 0;
};

enum class Hud { drawn_after, overlay };

void BM_ClockScrollWithHud(benchmark::State& state, Hud hud, double zoom) {
    const support::EmptyHookLists own_hooks;
    engine::on_draw(bench_scene::draw_sprite_item);
    Scene scene(64, zoom);
    HeldArrows arrows;
#ifdef HAVE_OVERLAYS
    engine::Overlay line({HUD}, draw_hud);
    if (hud == Hud::overlay) scene.renderer.add_overlay(line);
#else
    if (hud == Hud::overlay) return state.SkipWithError("no overlays in this engine");
#endif
    const auto frame = [&] {
        scene.frame();
        if (hud == Hud::drawn_after && scene.renderer.last_frame() != engine::FrameWork::nothing) {
            draw_hud(scene.surface);
            scene.renderer.overlay_drawn(scene.surface);
        }
    };
    frame();
    std::int64_t n = 0, moved = 0;
    for (auto _ : state) {
        arrows.step(n++);
        scene.camera.update(FRAME_SECONDS);
        frame();
        moved += scene.renderer.last_frame() == engine::FrameWork::moved;
        benchmark::ClobberMemory();
    }
    state.counters["moved"] = double(moved) / double(std::max<std::int64_t>(n, 1));
}

BENCHMARK_CAPTURE(BM_ClockScrollWithHud, drawn_after_1, Hud::drawn_after, 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ClockScrollWithHud, drawn_after_0_5, Hud::drawn_after, 0.5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ClockScrollWithHud, drawn_after_0_3, Hud::drawn_after, 0.3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ClockScrollWithHud, overlay_1, Hud::overlay, 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ClockScrollWithHud, overlay_0_5, Hud::overlay, 0.5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ClockScrollWithHud, overlay_0_3, Hud::overlay, 0.3)->Unit(benchmark::kMillisecond);

// The whole map in view at a quarter of its size: drawn whole, and scrolled by 4 px a frame.
void BM_QuarterZoomWholeMap(benchmark::State& state, int size, bool scrolled) {
    const support::EmptyHookLists own_hooks;
    engine::on_draw(bench_scene::draw_sprite_item);
    Scene scene(size, 0.25);
    scene.frame();
    std::int64_t n = 0, moved = 0;
    for (auto _ : state) {
        if (scrolled)
            scene.camera.scroll.x += (n / 20) % 2 ? 4 : -4;
        else
            scene.renderer.mark_changed();
        scene.frame();
        moved += scene.renderer.last_frame() == engine::FrameWork::moved;
        ++n;
        benchmark::ClobberMemory();
    }
    state.counters["moved"] = double(moved) / double(std::max<std::int64_t>(n, 1));
}

BENCHMARK_CAPTURE(BM_QuarterZoomWholeMap, map_64_whole, 64, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QuarterZoomWholeMap, map_64_scrolled, 64, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QuarterZoomWholeMap, map_256_whole, 256, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QuarterZoomWholeMap, map_256_scrolled, 256, true)->Unit(benchmark::kMillisecond);

enum class Menu { drawn_after, overlay };

// A game's frame, then its pause menu's, as the state stack draws them, bottom first.
void BM_PausedUnderAMenu(benchmark::State& state, Menu menu, bool changing) {
    const support::EmptyHookLists own_hooks;
    engine::on_draw(bench_scene::draw_sprite_item);
    Scene scene(64, 1.0);
    int selected = 0;
#ifdef HAVE_OVERLAYS
    engine::Overlay panel({MENU}, [&](gfx::Surface& s) { draw_menu(s, selected); });
    if (menu == Menu::overlay) scene.renderer.add_overlay(panel);
#else
    if (menu == Menu::overlay) return state.SkipWithError("no overlays in this engine");
#endif
    const auto frame = [&] {
        scene.frame();                                    // the game's screen
        if (menu == Menu::drawn_after) draw_menu(scene.surface, selected);  // the menu's screen
    };
    frame();
    for (auto _ : state) {
        if (changing) {
            selected = (selected + 1) % 4;
#ifdef HAVE_OVERLAYS
            panel.changed();
#endif
        }
        frame();
        benchmark::ClobberMemory();
    }
}

BENCHMARK_CAPTURE(BM_PausedUnderAMenu, drawn_after_at_rest, Menu::drawn_after, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PausedUnderAMenu, drawn_after_changing, Menu::drawn_after, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PausedUnderAMenu, overlay_at_rest, Menu::overlay, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PausedUnderAMenu, overlay_changing, Menu::overlay, true)->Unit(benchmark::kMillisecond);

}  // namespace
