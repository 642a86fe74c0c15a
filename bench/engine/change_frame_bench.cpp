// Frames in which one thing changed, on a 1280 x 720 surface, drawn whole (what mark_changed()
// asks, and what every such frame cost before a frame could draw only what changed) or only
// where the change is (mark_changed(item), and a map's animation steps):
// - a harbour-like 64 x 64 map of raised land beside animated water (a frame every 250 ms), 500
//   standing objects in the map's layer for items, at zoom 1 and 0.5: one step of the water
//   while nothing else moves, a character walking a cell a frame, a highlight following a
//   pointer over the cells;
// - the farm of 10,000 plants: one more planted (and taken up again, so the scene stays the same).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "app/draw_hooks.hpp"
#include "bench/engine/map_scene_pictures.hpp"
#include "tarvelune/engine/map_drawing.hpp"
#include "tarvelune/engine/tile_shape.hpp"
#include "tarvelune/graphics/draw.hpp"
#include "tarvelune/graphics/image.hpp"
#include "tarvelune/graphics/surface.hpp"
#include "tests/support/hook_lists.hpp"

namespace {

constexpr int MAP = 64;
constexpr int SHORE = 24;        // columns of water before the land
constexpr int WATER_MS = 250;    // how long each frame of the water shows
constexpr gfx::Color BACKGROUND{30, 30, 30};

bool draw_sprite_item(gfx::Surface& surface, std::string_view kind, gfx::ScreenPos pos, const std::any& data) {
    const engine::IsoCamera& iso = *engine::drawing_projection();
    if (kind == "highlight") {
        gfx::draw_polygon(surface, {250, 240, 60}, engine::tile_diamond(pos, iso));
        return true;
    }
    bench_scene::draw_sprite_at(surface, pos, data);
    return true;
}

struct Harbour {
    explicit Harbour(double zoom) {
        map.width = MAP;
        map.height = MAP;
        map.tile_width = 64;
        map.tile_height = 32;
        engine::Tileset ground;
        ground.tile_width = 64;
        ground.tile_height = 32;
        ground.columns = 4;
        ground.tile_count = 4;
        ground.image = bench_scene::ground_atlas(bench_scene::Shore::land_and_water);
        engine::TileData water;
        water.id = 2;
        water.animation = {{2, WATER_MS}, {3, WATER_MS}};
        ground.tiles.push_back(water);
        map.tilesets.push_back(ground);
        std::mt19937 random(2024);
        engine::TileLayer& cells = *map.add_tile_layer("ground").tiles();
        for (int x = 0; x < MAP; ++x)
            for (int y = 0; y < MAP; ++y) {
                cells.set_cell(x, y, {x < SHORE ? 3u : 1 + std::uint32_t(random() % 2)});
                if (x >= SHORE) map.heights.set(x, y, std::round(1.5 + 1.5 * std::sin(x * 0.3) * std::cos(y * 0.25)));
            }
        map.add_tile_layer("objects").properties.set(engine::ITEMS_PROPERTY, true);
        for (int k = 0; k < 500; ++k)
            items.push_back({"object", SHORE + int(random() % (MAP - SHORE)), int(random() % MAP), int(random() % 2)});
        iso = engine::map_projection(map);
        iso.zoom = zoom;
        iso.highest = 3;
        renderer.margin = {32, 64, 32, 32};
        // The shore in the middle of the view: half of it water.
        camera.centre_on(iso, SHORE, MAP / 2);
        camera.scroll = {std::floor(camera.scroll.x), std::floor(camera.scroll.y)};
    }
    engine::TileMap map;
    gfx::Surface surface = gfx::Surface::create(1280, 720);
    engine::IsoCamera iso{64, 32};
    engine::Camera camera{1280, 720};
    engine::IsoRenderer renderer{camera, iso};
    std::vector<engine::DrawItem> items;
};

enum class Work { whole, changed };

// One step of the water while nothing else moves: the time of its next frame.
void BM_HarbourWater(benchmark::State& state, Work work, double zoom) {
    const support::EmptyHookLists own_hooks;
    engine::on_draw(draw_sprite_item);
    Harbour harbour(zoom);
    std::int64_t time_ms = 0;
    harbour.renderer.render_frame(harbour.surface, BACKGROUND, harbour.map, harbour.items, time_ms);
    for (auto _ : state) {
        time_ms += WATER_MS;
        if (work == Work::whole) harbour.renderer.mark_changed();
        harbour.renderer.render_frame(harbour.surface, BACKGROUND, harbour.map, harbour.items, time_ms);
        benchmark::ClobberMemory();
    }
    state.counters["steps_per_s"] = 1000.0 / WATER_MS;
    // How much of the window a step presents: the areas it noted, as a share of the surface.
    harbour.surface.changes_shown();
    time_ms += WATER_MS;
    if (work == Work::whole) harbour.renderer.mark_changed();
    harbour.renderer.render_frame(harbour.surface, BACKGROUND, harbour.map, harbour.items, time_ms);
    double noted = 0;
    for (const gfx::Rect& r : harbour.surface.changed_areas()) noted += double(r.w) * r.h;
    state.counters["presented"] = harbour.surface.changes_known() ? noted / (1280.0 * 720.0) : 1.0;
    state.counters["changed"] = harbour.renderer.last_frame() == engine::FrameWork::changed;
}

// A character walking along the shore's land, a cell a frame, back and forth.
void BM_HarbourWalk(benchmark::State& state, Work work, double zoom) {
    const support::EmptyHookLists own_hooks;
    engine::on_draw(draw_sprite_item);
    Harbour harbour(zoom);
    harbour.items.push_back({"walker", SHORE + 2, MAP / 2 - 6, 1});
    harbour.renderer.render_frame(harbour.surface, BACKGROUND, harbour.map, harbour.items);
    std::int64_t n = 0;
    for (auto _ : state) {
        engine::DrawItem& walker = harbour.items.back();
        if (work == Work::changed) harbour.renderer.mark_changed(walker);
        walker.gy += (n / 12) % 2 ? -1 : 1;
        if (work == Work::changed) harbour.renderer.mark_changed(walker);
        else harbour.renderer.mark_changed();
        harbour.renderer.render_frame(harbour.surface, BACKGROUND, harbour.map, harbour.items);
        benchmark::ClobberMemory();
        ++n;
    }
    state.counters["changed"] = harbour.renderer.last_frame() == engine::FrameWork::changed;
}

// The same walk with the view following the character: each frame scrolls by the walker's step
// on the screen as it walks, and the walker is named as changed (mark_changed(item)) either way.
// Its counter says whether the last frame moved the picture.
void BM_HarbourFollow(benchmark::State& state, double zoom) {
    const support::EmptyHookLists own_hooks;
    engine::on_draw(draw_sprite_item);
    Harbour harbour(zoom);
    harbour.items.push_back({"walker", SHORE + 2, MAP / 2 - 6, 1});
    harbour.renderer.render_frame(harbour.surface, BACKGROUND, harbour.map, harbour.items);
    std::int64_t n = 0;
    for (auto _ : state) {
        engine::DrawItem& walker = harbour.items.back();
        harbour.renderer.mark_changed(walker);
        const engine::ScreenPos from = harbour.iso.to_screen(walker.gx, walker.gy);
        walker.gy += (n / 12) % 2 ? -1 : 1;
        const engine::ScreenPos to = harbour.iso.to_screen(walker.gx, walker.gy);
        harbour.camera.scroll.x -= to.x - from.x;
        harbour.camera.scroll.y -= to.y - from.y;
        harbour.renderer.mark_changed(walker);
        harbour.renderer.render_frame(harbour.surface, BACKGROUND, harbour.map, harbour.items);
        benchmark::ClobberMemory();
        ++n;
    }
    state.counters["moved"] = harbour.renderer.last_frame() == engine::FrameWork::moved;
}
BENCHMARK_CAPTURE(BM_HarbourFollow, follow_1, 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HarbourFollow, follow_0_5, 0.5)->Unit(benchmark::kMillisecond);

// A highlight over the cell under a pointer that crosses the view, a cell a frame.
void BM_HarbourHover(benchmark::State& state, Work work, double zoom) {
    const support::EmptyHookLists own_hooks;
    engine::on_draw(draw_sprite_item);
    Harbour harbour(zoom);
    harbour.items.push_back({"highlight", SHORE - 6, MAP / 2, {}});
    harbour.renderer.render_frame(harbour.surface, BACKGROUND, harbour.map, harbour.items);
    std::int64_t n = 0;
    for (auto _ : state) {
        engine::DrawItem& highlight = harbour.items.back();
        if (work == Work::changed) harbour.renderer.mark_changed(highlight);
        highlight.gx += (n / 12) % 2 ? -1 : 1;
        if (work == Work::changed) harbour.renderer.mark_changed(highlight);
        else harbour.renderer.mark_changed();
        harbour.renderer.render_frame(harbour.surface, BACKGROUND, harbour.map, harbour.items);
        benchmark::ClobberMemory();
        ++n;
    }
    state.counters["changed"] = harbour.renderer.last_frame() == engine::FrameWork::changed;
}

#define HARBOUR_FRAMES(bench)                                                                              \
    BENCHMARK_CAPTURE(bench, whole_1, Work::whole, 1.0)->Unit(benchmark::kMillisecond);       \
    BENCHMARK_CAPTURE(bench, changed_1, Work::changed, 1.0)->Unit(benchmark::kMillisecond);   \
    BENCHMARK_CAPTURE(bench, whole_0_5, Work::whole, 0.5)->Unit(benchmark::kMillisecond);     \
    BENCHMARK_CAPTURE(bench, changed_0_5, Work::changed, 0.5)->Unit(benchmark::kMillisecond)

HARBOUR_FRAMES(BM_HarbourWater);
HARBOUR_FRAMES(BM_HarbourWalk);
HARBOUR_FRAMES(BM_HarbourHover);

// The farm of 10,000 plants (scattered over its 144 cells, as its frame bench), one more planted
// where the player stands, then taken up again: each frame one plant came or went.
void BM_FarmPlanting(benchmark::State& state, Work work) {
    constexpr int GRID = 12;
    static const bool registered = (app::register_draw_hooks(), true);
    (void)registered;
    gfx::Surface surface = gfx::Surface::create(1280, 720);
    engine::IsoCamera iso{64, 32};
    engine::Camera camera{1280, 720};
    engine::IsoRenderer renderer{camera, iso};
    renderer.margin = {32, 20, 32, 32};
    struct Plant {
        int x, y;
    };
    std::mt19937 random(12345);
    std::vector<Plant> plants(std::size_t(state.range(0)) + 1);
    for (Plant& p : plants) p = {int(random() % GRID), int(random() % GRID)};
    std::vector<engine::DrawItem> items;
    for (int x = 0; x < GRID; ++x)
        for (int y = 0; y < GRID; ++y) items.emplace_back("tile", x, y, 100);
    for (std::size_t k = 0; k + 1 < plants.size(); ++k) items.emplace_back("plante", plants[k].x, plants[k].y, &plants[k]);
    const Plant player{5, 5};
    items.emplace_back("player", player.x, player.y, &player);
    renderer.render_frame(surface, BACKGROUND, items);
    const engine::DrawItem planted{"plante", player.x, player.y, &plants.back()};
    std::int64_t n = 0;
    for (auto _ : state) {
        if (n++ % 2 == 0) items.insert(items.end() - 1, planted);
        else items.erase(items.end() - 2);
        if (work == Work::changed) renderer.mark_changed(planted);
        else renderer.mark_changed();
        renderer.render_frame(surface, BACKGROUND, items);
        benchmark::ClobberMemory();
    }
    state.counters["changed"] = renderer.last_frame() == engine::FrameWork::changed;
}
BENCHMARK_CAPTURE(BM_FarmPlanting, whole, Work::whole)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FarmPlanting, changed, Work::changed)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
