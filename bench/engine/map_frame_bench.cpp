// A tile map's frame, on a 1280 x 720 surface: the 64 x 64 map of the zoomed-frame bench, its
// ground now the map's own cells (four 64 x 32 diamonds with clear corners, from one atlas),
// drawn by the engine from the map and culled to the view, and its 500 standing sprites a game's
// items in the map's layer for items, drawn through a hook. At zoom 1, 0.5 and 2: drawn whole, or
// moved by a scroll of 10 px a frame; a frame where nothing changed; and drawn whole with the
// ground layer tinted and at 0.8 opacity. Beside the zoomed-frame
// bench's, whose ground is 4,096 items a game rebuilds.
#include <benchmark/benchmark.h>

#include <any>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "bench/engine/map_scene_pictures.hpp"
#include "tarvelune/engine/map_drawing.hpp"
#include "tarvelune/graphics/image.hpp"
#include "tarvelune/graphics/surface.hpp"
#include "tests/support/hook_lists.hpp"

namespace {

constexpr int MAP = 64;
constexpr gfx::Color BACKGROUND{30, 30, 30};

enum class Work { whole, moved, nothing, tinted };

// How the harbour stands: flat, on ground raised in hills of up to three levels, or raised with
// its 500 objects standing in boxes between cells.
enum class Ground { flat, raised, raised_with_boxes };

struct Harbour {
    explicit Harbour(double zoom, Ground ground_kind = Ground::flat) {
        map.width = MAP;
        map.height = MAP;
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
        for (int x = 0; x < MAP; ++x)
            for (int y = 0; y < MAP; ++y) cells.set_cell(x, y, {1 + std::uint32_t(random() % 4)});
        map.add_tile_layer("objects").properties.set(engine::ITEMS_PROPERTY, true);
        for (int k = 0; k < 500; ++k) items.push_back({"object", int(random() % MAP), int(random() % MAP), int(random() % 2)});
        if (ground_kind != Ground::flat)
            for (int x = 0; x < MAP; ++x)
                for (int y = 0; y < MAP; ++y)
                    map.heights.set(x, y, std::round(1.5 + 1.5 * std::sin(x * 0.3) * std::cos(y * 0.25)));
        if (ground_kind == Ground::raised_with_boxes)
            for (const engine::DrawItem& item : items)
                boxes.push_back({.w = 0.5, .h = 0.5, .x = 0.25, .y = 0.25, .elevation = map.heights.at(item.gx, item.gy), .height = 2});
        for (std::size_t k = 0; k < boxes.size(); ++k) items[k].box = &boxes[k];
        iso = engine::map_projection(map);
        iso.zoom = zoom;
        renderer.margin = {32, 64, 32, 32};
        camera.centre_on(iso, MAP / 2, MAP / 2);
        camera.scroll = {std::floor(camera.scroll.x), std::floor(camera.scroll.y)};
    }
    engine::TileMap map;
    gfx::Surface surface = gfx::Surface::create(1280, 720);
    engine::IsoCamera iso{64, 32};
    engine::Camera camera{1280, 720};
    engine::IsoRenderer renderer{camera, iso};
    std::vector<engine::DrawItem> items;
    std::vector<engine::WorldBox> boxes;  // as many as the items, when they stand in boxes
};

void BM_MapFrame(benchmark::State& state, Work work, double zoom) {
    const support::EmptyHookLists own_hooks;  // whatever was registered, given back at the end
    engine::on_draw(bench_scene::draw_sprite_item);
    Harbour harbour(zoom);
    if (work == Work::tinted) {
        // Every cell blended by the project's own code rather than SDL's blitter.
        harbour.map.layers[0].opacity = 0.8;
        harbour.map.layers[0].tint = gfx::Rgba{255, 220, 200, 255};
    }
    harbour.renderer.render_frame(harbour.surface, BACKGROUND, harbour.map, harbour.items);  // copies made
    std::int64_t n = 0;
    for (auto _ : state) {
        if (work != Work::nothing) harbour.camera.scroll.x += (n / 20) % 2 ? 10 : -10;
        if (work == Work::whole || work == Work::tinted) harbour.renderer.mark_changed();
        harbour.renderer.render_frame(harbour.surface, BACKGROUND, harbour.map, harbour.items);
        benchmark::ClobberMemory();
        ++n;
    }
    state.counters["moved"] = harbour.renderer.last_frame() == engine::FrameWork::moved;
}

#define MAP_FRAMES(work)                                                                                 \
    BENCHMARK_CAPTURE(BM_MapFrame, work##_1, Work::work, 1.0)->Unit(benchmark::kMillisecond);     \
    BENCHMARK_CAPTURE(BM_MapFrame, work##_0_5, Work::work, 0.5)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(BM_MapFrame, work##_2, Work::work, 2.0)->Unit(benchmark::kMillisecond)

MAP_FRAMES(whole);
MAP_FRAMES(moved);
MAP_FRAMES(nothing);
MAP_FRAMES(tinted);

// The harbour drawn whole on raised ground, beside the flat one above: its cells put in one depth
// order with the objects, lifted, and the sides of the raised ones drawn; and with the objects
// standing in boxes.
void BM_RaisedMapFrame(benchmark::State& state, Ground ground, double zoom) {
    const support::EmptyHookLists own_hooks;
    engine::on_draw(bench_scene::draw_sprite_item);
    Harbour harbour(zoom, ground);
    harbour.iso.highest = 5;
    harbour.renderer.render_frame(harbour.surface, BACKGROUND, harbour.map, harbour.items);
    std::int64_t n = 0;
    for (auto _ : state) {
        harbour.camera.scroll.x += (n / 20) % 2 ? 10 : -10;
        harbour.renderer.mark_changed();
        harbour.renderer.render_frame(harbour.surface, BACKGROUND, harbour.map, harbour.items);
        benchmark::ClobberMemory();
        ++n;
    }
}
BENCHMARK_CAPTURE(BM_RaisedMapFrame, raised_1, Ground::raised, 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RaisedMapFrame, raised_0_5, Ground::raised, 0.5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RaisedMapFrame, raised_with_boxes_1, Ground::raised_with_boxes, 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RaisedMapFrame, raised_with_boxes_0_5, Ground::raised_with_boxes, 0.5)->Unit(benchmark::kMillisecond);

// The raised harbour scrolled by 10 pixels a frame with nothing else changed, as a game's view
// scrolls: the picture moved and the strips drawn in the whole view's order, where the frame
// above draws it whole. Its counter says whether the last frame was moved.
void BM_RaisedMapMoved(benchmark::State& state, Ground ground, double zoom) {
    const support::EmptyHookLists own_hooks;
    engine::on_draw(bench_scene::draw_sprite_item);
    Harbour harbour(zoom, ground);
    harbour.iso.highest = 5;
    harbour.renderer.render_frame(harbour.surface, BACKGROUND, harbour.map, harbour.items);
    std::int64_t n = 0;
    for (auto _ : state) {
        harbour.camera.scroll.x += (n / 20) % 2 ? 10 : -10;
        harbour.renderer.render_frame(harbour.surface, BACKGROUND, harbour.map, harbour.items);
        benchmark::ClobberMemory();
        ++n;
    }
    state.counters["moved"] = harbour.renderer.last_frame() == engine::FrameWork::moved;
}
BENCHMARK_CAPTURE(BM_RaisedMapMoved, raised_1, Ground::raised, 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RaisedMapMoved, raised_0_5, Ground::raised, 0.5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RaisedMapMoved, raised_with_boxes_1, Ground::raised_with_boxes, 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RaisedMapMoved, raised_with_boxes_0_5, Ground::raised_with_boxes, 0.5)->Unit(benchmark::kMillisecond);

// The harbour with its 500 standing sprites as the map's own tile objects rather than a game's
// items, drawn whole, unturned and turned a quarter: a turned object is moved onto its turned
// ground.
void BM_TileObjectsFrame(benchmark::State& state, int rotation) {
    Harbour harbour(1.0);
    engine::Tileset things;
    things.first_gid = 5;
    things.tile_width = 64;
    things.tile_height = 64;
    things.columns = 2;
    things.tile_count = 2;
    things.image = std::make_shared<const gfx::Image>(bench_scene::sprite_atlas());
    harbour.map.tilesets.push_back(things);
    engine::ObjectLayer objects;
    for (const engine::DrawItem& item : harbour.items) {
        engine::MapObject object;
        object.shape = engine::ObjectShape::tile;
        object.position = {(item.gx + 1) * 32.0, (item.gy + 1) * 32.0};
        object.width = object.height = 64;
        object.tile = {5 + std::uint32_t(std::any_cast<int>(item.data))};
        objects.objects.push_back(object);
    }
    harbour.map.layers[1].content = std::move(objects);
    harbour.iso.rotation = rotation;
    harbour.camera.centre_on(harbour.iso, MAP / 2, MAP / 2);
    harbour.renderer.render_frame(harbour.surface, BACKGROUND, harbour.map);
    std::int64_t n = 0;
    for (auto _ : state) {
        harbour.camera.scroll.x += (n / 20) % 2 ? 10 : -10;
        harbour.renderer.mark_changed();
        harbour.renderer.render_frame(harbour.surface, BACKGROUND, harbour.map);
        benchmark::ClobberMemory();
        ++n;
    }
}
BENCHMARK_CAPTURE(BM_TileObjectsFrame, unturned, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TileObjectsFrame, turned, 1)->Unit(benchmark::kMillisecond);

}  // namespace
