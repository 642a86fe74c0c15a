// Frames of a tile map through IsoRenderer::render_frame: the map drawn from its cells, culled
// to the view yet the pixels of the whole map, a game's items in depth order within the layer
// they stand in (behind the trees of their layer, under the roofs of the next), and the frame's
// memory: nothing drawn when nothing changed, an animation's next frame drawn when it comes, a
// scroll moved. Maps made in code, as a game makes them.
#include "tarvelune/engine/map_drawing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "tarvelune/engine/tile_shape.hpp"
#include "tarvelune/graphics/draw.hpp"
#include "tarvelune/graphics/image.hpp"
#include "tests/support/hook_lists.hpp"
#include "tests/support/surface_pixels.hpp"

namespace {

using engine::Cell;
using engine::DrawItem;
using engine::FrameWork;
using engine::LayerItems;
using engine::ScreenPos;

constexpr gfx::Color BACKGROUND{10, 20, 30};
constexpr gfx::Color HERO{255, 0, 255};
constexpr gfx::Rgba GROUND{60, 160, 60, 255};
constexpr gfx::Rgba TRUNK{120, 70, 20, 255};
constexpr gfx::Rgba ROOF{200, 40, 40, 255};

// A tileset of `count` tiles of w × h on one row; `shade(tile, x, y)` gives each pixel.
engine::Tileset tileset(std::uint32_t first_gid, int w, int h, int count,
                        const std::function<gfx::Rgba(int, int, int)>& shade) {
    std::vector<gfx::Rgba> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * count; ++x) pixels.push_back(shade(x / w, x % w, y));
    engine::Tileset set;
    set.first_gid = first_gid;
    set.tile_width = w;
    set.tile_height = h;
    set.columns = count;
    set.tile_count = std::uint32_t(count);
    set.image = std::make_shared<const gfx::Image>(gfx::Image::from_pixels(w * count, h, pixels));
    return set;
}

// Inside the diamond of a 64 × 32 tile standing at the bottom of a w × h picture.
bool in_diamond(int x, int y, int h) {
    return std::abs(x + 0.5 - 32) / 32 + std::abs(y + 0.5 - (h - 16)) / 16 <= 1.0;
}

// A 6 × 5 map: ground of two shades (gids 1, 2), a layer of trees (gid 3: a trunk a tile wide
// at most, 80 pixels up from its cell) that the map names for items, and a layer of roofs above
// (gid 4: a red diamond raised by 24 pixels).
engine::TileMap town() {
    engine::TileMap map;
    map.width = 6;
    map.height = 5;
    map.tile_width = 64;
    map.tile_height = 32;
    map.tilesets.push_back(tileset(1, 64, 32, 2, [](int tile, int x, int y) {
        return in_diamond(x, y, 32) ? gfx::Rgba{GROUND.r, std::uint8_t(GROUND.g + 40 * tile), GROUND.b, 255} : gfx::Rgba{};
    }));
    map.tilesets.push_back(tileset(3, 64, 96, 1, [](int, int x, int y) {
        return std::abs(x + 0.5 - 32) < 10 && y < 90 ? TRUNK : gfx::Rgba{};
    }));
    map.tilesets.push_back(tileset(4, 64, 56, 1, [](int, int x, int y) {
        return in_diamond(x, y + 24, 56) ? ROOF : gfx::Rgba{};
    }));
    engine::TileLayer& ground = *map.add_tile_layer("ground").tiles();
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) ground.set_cell(x, y, {std::uint32_t(1 + (x + y) % 2)});
    engine::Layer& trees = map.add_tile_layer("trees");
    trees.properties.set(engine::ITEMS_PROPERTY, true);
    trees.tiles()->set_cell(3, 2, {3});
    map.add_tile_layer("roofs").tiles()->set_cell(1, 3, {4});
    return map;
}

// A hero: a magenta post on its cell's centre, drawn by a hook of the game.
bool draw_hero(gfx::Surface& surface, std::string_view kind, ScreenPos pos, const std::any&) {
    if (kind != "hero") return false;
    const double zoom = engine::drawing_projection()->zoom;
    gfx::fill_rect(surface, HERO, int(std::floor(pos.x - 4 * zoom)), int(std::floor(pos.y - 30 * zoom)), int(8 * zoom),
                   int(56 * zoom));
    return true;
}

class MapFrames : public testing::Test {
protected:
    void SetUp() override {
        engine::on_draw(draw_hero);
        camera.scroll = {200, 60};
    }

    // The pixel at the centre of cell (x, y)'s tile, `up` pixels above it (a roof stands 24 up).
    gfx::Color at_cell(int x, int y, double up = 0) const {
        const ScreenPos c = camera.apply(iso.tile_centre(x, y));
        return surface.pixel(int(c.x), int(c.y - up));
    }

    support::EmptyHookLists hooks;  // the hero's hook alone, while the test runs
    engine::TileMap map = town();
    engine::IsoCamera iso = engine::map_projection(map);
    engine::Camera camera{640, 400};
    engine::IsoRenderer renderer{camera, iso};
    gfx::Surface surface = gfx::Surface::create(640, 400);
};

gfx::Color rgb(gfx::Rgba c) { return {c.r, c.g, c.b}; }

// The hero walks behind a tree of the layer it stands in when the tree's cell is nearer, and in
// front of it otherwise; the roofs of the layer above cover it wherever it is.
TEST_F(MapFrames, ItemsStandAmongTheirLayersCellsAndUnderTheLayersAbove) {
    struct Case {
        int x, y;
        double up;          // how far above the hero's cell centre to look
        gfx::Color seen;    // what shows there
        const char* why;
    };
    for (const Case c : {Case{2, 1, 30, rgb(TRUNK), "behind the tree at (3, 2)"},
                         Case{4, 3, 0, HERO, "in front of the tree"},
                         Case{3, 2, 0, HERO, "on the tree's own cell, after it"},
                         Case{1, 3, 24, rgb(ROOF), "under the roof"},
                         Case{5, 4, 0, HERO, "in the open"}}) {
        const std::vector<DrawItem> hero{{"hero", c.x, c.y, {}}};
        renderer.mark_changed();
        renderer.render_frame(surface, BACKGROUND, map, hero);
        EXPECT_EQ(at_cell(c.x, c.y, c.up), c.seen) << c.why;
    }
}

// In an object layer, the hero walks behind a tree placed as a tile object nearer the viewer,
// and in front of one farther off: an item stands at its cell's centre among the objects.
TEST_F(MapFrames, ItemsStandAmongAnObjectLayersTileObjects) {
    engine::Layer& trees = *map.find_layer("trees");
    engine::ObjectLayer objects;
    engine::MapObject tree;
    tree.shape = engine::ObjectShape::tile;
    tree.tile = {3};
    tree.position = {3.5 * 32, 2.5 * 32};  // the centre of cell (3, 2), in the plane's pixels
    tree.width = 64;
    tree.height = 96;
    objects.objects.push_back(tree);
    trees.content = objects;
    for (const auto& [x, y, up, seen] : {std::tuple{2, 1, 30.0, rgb(TRUNK)}, std::tuple{4, 3, 0.0, HERO}}) {
        const std::vector<DrawItem> hero{{"hero", x, y, {}}};
        renderer.mark_changed();
        renderer.render_frame(surface, BACKGROUND, map, hero);
        EXPECT_EQ(at_cell(x, y, up), seen) << "hero at (" << x << ", " << y << ")";
    }
    // The tree stands on its position, the cell's centre: its picture's bottom row there, and
    // its trunk (the picture but its 6 clear bottom rows) ending just above.
    renderer.mark_changed();
    renderer.render_frame(surface, BACKGROUND, map);
    const ScreenPos foot = camera.apply(iso.tile_centre(3, 2));
    EXPECT_EQ(surface.pixel(int(foot.x), int(foot.y) - 7), rgb(TRUNK));
    EXPECT_NE(surface.pixel(int(foot.x), int(foot.y) - 6), rgb(TRUNK));
}

// Items name their layer, or have the map name it, or stand over every layer.
TEST_F(MapFrames, ItemsGoToTheLayerTheyNameOrOverEveryLayer) {
    const std::vector<DrawItem> under_roof{{"hero", 1, 3, {}}};
    struct Case {
        std::string layer;
        bool marked;  // whether the trees layer is the map's layer for items
        gfx::Color seen;
    };
    for (const Case& c : {Case{"", true, rgb(ROOF)}, Case{"roofs", true, HERO}, Case{"", false, HERO},
                          Case{"no such layer", true, HERO}, Case{"ground", true, rgb(ROOF)}}) {
        map.find_layer("trees")->properties.set(engine::ITEMS_PROPERTY, c.marked);
        const std::array<LayerItems, 1> items{LayerItems{c.layer, under_roof}};
        renderer.mark_changed();
        renderer.render_frame(surface, BACKGROUND, map, items);
        EXPECT_EQ(at_cell(1, 3, 24), c.seen) << "layer \"" << c.layer << "\", marked " << c.marked;
        EXPECT_EQ(engine::items_layer(map), c.marked ? map.find_layer("trees") : nullptr);
    }
}

// Only the cells in view are drawn, yet the picture is the whole map's: a small surface shows
// exactly the part of a large one's picture it covers, at any scroll, turn and zoom.
TEST_F(MapFrames, CullingToTheViewChangesNoPixel) {
    // A larger map, every cell set, so that a cell left out shows.
    map = town();
    engine::TileLayer& ground = *map.layers[0].tiles();
    ground = engine::TileLayer(engine::CellRect{0, 0, 40, 30});
    map.width = 40;
    map.height = 30;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) ground.set_cell(x, y, {std::uint32_t(1 + (x * 3 + y) % 2)});
    map.layers[1].content = engine::TileLayer(engine::CellRect{0, 0, 40, 30});
    for (int i = 0; i < 40; ++i) map.layers[1].tiles()->set_cell(i, (i * 7) % 30, {3});
    iso = engine::map_projection(map);
    const std::vector<DrawItem> heroes{{"hero", 5, 5, {}}, {"hero", 20, 3, {}}, {"hero", 39, 29, {}}};
    for (const double zoom : {1.0, 0.5, 2.0, 1.3})
        for (int rotation = 0; rotation < 4; ++rotation)
            for (const ScreenPos scroll : {ScreenPos{300, 40}, ScreenPos{-500, -200}, ScreenPos{123.5, -77.25}}) {
                iso.zoom = zoom;
                iso.rotation = rotation;
                engine::Camera small_camera{200, 150};
                small_camera.scroll = scroll;
                engine::IsoRenderer small{small_camera, iso};
                gfx::Surface part = gfx::Surface::create(200, 150);
                small.render_frame(part, BACKGROUND, map, heroes);
                // The large surface, scrolled so that the small one's view is its corner at (700, 500).
                engine::Camera large_camera{2400, 1600};
                large_camera.scroll = {scroll.x + 700, scroll.y + 500};
                engine::IsoRenderer large{large_camera, iso};
                gfx::Surface whole = gfx::Surface::create(2400, 1600);
                large.render_frame(whole, BACKGROUND, map, heroes);
                int wrong = 0;
                for (int y = 0; y < 150; ++y)
                    for (int x = 0; x < 200; ++x) wrong += part.pixel(x, y) != whole.pixel(x + 700, y + 500);
                EXPECT_EQ(wrong, 0) << "zoom " << zoom << ", rotation " << rotation << ", scroll (" << scroll.x << ", "
                                    << scroll.y << ")";
            }
}

// The map's picture on the window is its picture with alpha laid on the background.
TEST_F(MapFrames, TheWindowShowsTheMapsPicture) {
    for (int rotation = 0; rotation < 4; ++rotation) {
        iso.rotation = rotation;
        renderer.render_frame(surface, BACKGROUND, map);
        const gfx::Surface picture = engine::render_map_picture(map, {.rotation = rotation});
        // Where the picture's top-left corner lies on the window: the first drawn row's first pixel.
        int top = -1, left = surface.width();
        for (int y = 0; y < surface.height() && top < 0; ++y)
            for (int x = 0; x < surface.width(); ++x)
                if (surface.pixel(x, y) != BACKGROUND) {
                    top = y;
                    break;
                }
        for (int y = 0; y < surface.height(); ++y)
            for (int x = 0; x < left; ++x)
                if (surface.pixel(x, y) != BACKGROUND) left = x;
        ASSERT_GE(top, 0);
        int wrong = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const gfx::Rgba p = picture.pixel_rgba(x, y);
                wrong += surface.pixel(left + x, top + y) != (p.a == 0 ? BACKGROUND : rgb(p));
            }
        EXPECT_EQ(wrong, 0) << "rotation " << rotation;
    }
}

// What a frame remembers: nothing is drawn while the map, the view and the animation's frame
// stay; the next frame of an animation, a changed cell said with mark_changed(), a turn or
// another map draw it whole; a scroll by whole pixels moves it, to the pixels of a whole redraw.
TEST_F(MapFrames, ADrawnFrameIsKeptUntilSomethingChanges) {
    engine::Tileset& ground = map.tilesets[0];
    engine::TileData animated;
    animated.animation = {{0, 100}, {1, 200}};
    ground.tiles.push_back(animated);
    const std::vector<DrawItem> hero{{"hero", 4, 3, {}}};
    const auto frame = [&](std::int64_t ms) {
        const std::uint64_t before = surface.version();
        renderer.render_frame(surface, BACKGROUND, map, hero, ms);
        if (renderer.last_frame() == FrameWork::nothing) {
            EXPECT_EQ(surface.version(), before);
        }
        return renderer.last_frame();
    };
    const auto as_a_fresh_renderer_draws = [&](std::int64_t ms) {
        engine::IsoRenderer fresh{camera, iso};
        gfx::Surface expected = gfx::Surface::create(640, 400);
        fresh.render_frame(expected, BACKGROUND, map, hero, ms);
        return support::first_differing_row(surface, expected) == -1;
    };
    EXPECT_EQ(frame(0), FrameWork::whole);
    EXPECT_EQ(frame(0), FrameWork::nothing);
    EXPECT_EQ(frame(100), FrameWork::nothing) << "still the first frame of the animation";
    // Another frame of the animation draws its cells again, not the whole picture.
    EXPECT_EQ(frame(101), FrameWork::changed) << "its second frame";
    EXPECT_TRUE(as_a_fresh_renderer_draws(101));
    EXPECT_EQ(frame(300), FrameWork::nothing);
    EXPECT_EQ(frame(50), FrameWork::changed) << "time went back";
    EXPECT_TRUE(as_a_fresh_renderer_draws(50));
    camera.scroll.x += 12;
    camera.scroll.y -= 5;
    EXPECT_EQ(frame(50), FrameWork::moved);
    EXPECT_TRUE(as_a_fresh_renderer_draws(50));
    map.layers[0].tiles()->set_cell(2, 2, {2});
    renderer.mark_changed();
    EXPECT_EQ(frame(50), FrameWork::whole);
    EXPECT_TRUE(as_a_fresh_renderer_draws(50));
    iso.rotate(1);
    EXPECT_EQ(frame(50), FrameWork::whole);
    const engine::TileMap other = map;
    renderer.render_frame(surface, BACKGROUND, other, hero, 50);
    EXPECT_EQ(renderer.last_frame(), FrameWork::whole) << "another map";
    // At a zoom whose tile halves are not whole pixels, the new zoom draws the frame whole and a
    // scroll by whole pixels then moves it, cells between pixels and all; so does a scroll by a
    // fraction, drawn at the scroll rounded.
    iso.zoom = 1.3;
    EXPECT_EQ(frame(50), FrameWork::whole);
    camera.scroll.x += 10;
    EXPECT_EQ(frame(50), FrameWork::moved);
    EXPECT_TRUE(as_a_fresh_renderer_draws(50));
    camera.scroll.y -= 7.4;
    EXPECT_EQ(frame(50), FrameWork::moved);
    EXPECT_TRUE(as_a_fresh_renderer_draws(50));
    // A layer moving by a parallax factor: drawn whole.
    iso.zoom = 1;
    map.layers[2].parallax = {0.5, 1.0};
    renderer.mark_changed();
    EXPECT_EQ(frame(50), FrameWork::whole);
    camera.scroll.x += 10;
    EXPECT_EQ(frame(50), FrameWork::whole);
    EXPECT_TRUE(as_a_fresh_renderer_draws(50));
}

// A layer of parallax factor f moves f times the view's moves, from where it stands when the
// view is at the map's parallax origin.
TEST_F(MapFrames, AParallaxLayerMovesByItsFactor) {
    map.layers[2].parallax = {0.5, 0.25};
    const auto roof_left = [&] {
        renderer.mark_changed();
        renderer.render_frame(surface, BACKGROUND, map);
        for (int y = 0; y < surface.height(); ++y)
            for (int x = 0; x < surface.width(); ++x)
                if (surface.pixel(x, y) == rgb(ROOF)) return std::pair{x, y};
        return std::pair{-1, -1};
    };
    // At the origin (the view's corner on the map's rectangle's corner) the roof is where the map puts it.
    const engine::PixelRect rect = engine::map_rect(iso);
    camera.scroll = {-rect.left, -rect.top};
    const auto [x0, y0] = roof_left();
    map.layers[2].parallax = {1, 1};
    EXPECT_EQ(roof_left(), (std::pair{x0, y0}));
    map.layers[2].parallax = {0.5, 0.25};
    camera.scroll.x += 40;
    camera.scroll.y += 80;
    EXPECT_EQ(roof_left(), (std::pair{x0 + 20, y0 + 20}));
}

// A map's next change is its earliest animated tile's, whatever tileset it is in.
TEST(MapAnimations, TheNextChangeIsTheEarliestTilesNext) {
    engine::TileMap map = town();
    EXPECT_EQ(engine::next_animation_change(map, 0), std::nullopt) << "nothing animated";
    engine::TileData slow, fast;
    slow.animation = {{0, 300}, {1, 300}};
    fast.id = 0;
    fast.animation = {{0, 120}, {0, 80}};
    map.tilesets[0].tiles.push_back(slow);
    EXPECT_EQ(engine::next_animation_change(map, 0), 301);
    map.tilesets[1].tiles.push_back(fast);
    EXPECT_EQ(engine::next_animation_change(map, 0), 121);
    EXPECT_EQ(engine::next_animation_change(map, 130), 201);
    EXPECT_EQ(engine::next_animation_change(map, 250), 301);
}

}  // namespace

namespace {

// A translucent diamond over its cell's tile: a hover highlight, which a pixel drawn twice shows.
bool draw_highlight(gfx::Surface& surface, std::string_view kind, ScreenPos pos, const std::any&) {
    if (kind != "highlight") return false;
    gfx::fill_polygon(surface, gfx::Rgba{250, 240, 60, 120}, engine::tile_diamond(pos, *engine::drawing_projection()));
    return true;
}

// The town with its ground animated (the two shades in turn, at two paces), an animated tile
// object beside it, and, raised, hills of up to four levels.
engine::TileMap animated_town(bool raised) {
    engine::TileMap map = town();
    engine::Tileset& ground = map.tilesets[0];
    engine::TileData first, second;
    first.id = 0;
    first.animation = {{0, 120}, {1, 80}};
    second.id = 1;
    second.animation = {{1, 50}, {0, 70}, {1, 30}};
    ground.tiles = {first, second};
    engine::Layer& boats = map.add_tile_layer("boats");
    engine::ObjectLayer objects;
    engine::MapObject boat;
    boat.shape = engine::ObjectShape::tile;
    boat.tile = {1};
    boat.position = {-1.5 * 32, 2.5 * 32};  // off the map, over nothing else
    boat.width = 64;
    boat.height = 32;
    objects.objects.push_back(boat);
    boats.content = objects;
    map.layers[2].opacity = 0.6;  // the roofs, blended over what is under them
    if (raised)
        for (int x = 0; x < 6; ++x)
            for (int y = 0; y < 5; ++y) map.heights.set(x, y, double((x * 3 + y * 2) % 5));
    return map;
}

// A pane of glass over the reach an item has in a map's frame (the renderer's default margin):
// translucent, so that a pixel drawn twice shows.
bool draw_glass(gfx::Surface& surface, std::string_view kind, ScreenPos pos, const std::any&) {
    if (kind != "glass") return false;
    const engine::Reach reach;
    gfx::fill_rect(surface, gfx::Rgba{120, 200, 255, 90}, int(std::floor(pos.x)) - reach.left,
                   int(std::floor(pos.y)) - reach.top, reach.left + reach.right + 1, reach.top + reach.bottom + 1);
    return true;
}

class MapChanges : public testing::TestWithParam<std::tuple<gfx::PixelLayout, bool>> {
protected:
    void SetUp() override {
        engine::on_draw(draw_hero);
        engine::on_draw(draw_highlight);
        engine::on_draw(draw_glass);
        camera.scroll = {200, 90};
    }

    support::EmptyHookLists hooks;
    engine::TileMap map = animated_town(std::get<1>(GetParam()));
    engine::IsoCamera iso = engine::map_projection(map);
    engine::Camera camera{640, 400};
    engine::IsoRenderer renderer{camera, iso};
    gfx::Surface surface = gfx::Surface::create(640, 400, std::get<0>(GetParam()));
    gfx::Surface expected = gfx::Surface::create(640, 400, std::get<0>(GetParam()));
};

// Random runs of the animations' time, a hero walking between cells and within one (in a box),
// a highlight coming, moving and going, scrolls with them or alone, turns, hills changing
// height: each frame the
// pixels of a fresh renderer's whole frame, and its notes hold every pixel that changed. A frame
// with the same scroll draws only what changed; one that scrolls moves the picture.
TEST_P(MapChanges, ChangedCellsAndItemsAreDrawnAgainAsAWholeFrame) {
    engine::WorldBox hero_box{.x = 0.5, .y = 0.5, .height = 1.5};
    std::vector<DrawItem> items{{"hero", 2, 2, {}, &hero_box}};
    bool highlight = false;  // the last item when there is one
    std::int64_t time_ms = 0;
    renderer.render_frame(surface, BACKGROUND, map, items, time_ms);
    std::mt19937 random(3);
    int changed = 0;
    int moved = 0;
    for (int frame = 0; frame < 250; ++frame) {
        const gfx::Surface before = surface.copy(surface.bounds());
        surface.changes_shown();
        const int pick = int(random() % 100);
        bool marked = false;
        if (pick < 40) {
            time_ms += random() % 60;
        } else if (pick < 60) {
            renderer.mark_changed(items[0]);
            if (random() % 2) {
                const bool off = random() % 4 != 0;
                hero_box.x = off ? (random() % 2 ? 0.5 : -0.5) : 0.0;
                hero_box.y = off ? (random() % 2 ? 0.5 : -0.5) : 0.0;
            } else {
                items[0].gx = std::clamp(items[0].gx + int(random() % 3) - 1, -2, 7);
                items[0].gy = std::clamp(items[0].gy + int(random() % 3) - 1, -2, 6);
            }
            renderer.mark_changed(items[0]);
            marked = true;
        } else if (pick < 75) {
            marked = highlight;
            if (highlight) {
                renderer.mark_changed(items.back());
                items.pop_back();
            }
            highlight = random() % 3 != 0;
            if (highlight) {
                items.push_back({"highlight", int(random() % 6), int(random() % 5), {}});
                renderer.mark_changed(items.back());
            }
            marked = marked || highlight;
        } else if (pick < 80) {
            iso.rotate(1);
        } else if (pick < 88) {  // panes of glass put up and taken down, several at a time
            for (int k = int(random() % 4); k >= 0; --k) {
                const auto glass = std::find_if(items.begin(), items.end(), [](const DrawItem& i) { return i.kind == "glass"; });
                if (glass != items.end() && random() % 2) {
                    renderer.mark_changed(*glass);
                    items.erase(glass);
                } else {
                    const DrawItem pane{"glass", int(random() % 8) - 1, int(random() % 7) - 1, {}};
                    items.insert(items.begin() + 1, pane);
                    renderer.mark_changed(pane);
                }
            }
            marked = true;
        } else if (pick == 89 && std::get<1>(GetParam())) {
            // A hill raised or lowered by a level, as a game says so: the cells keep their
            // places and count, and their order must follow their new heights.
            const int x = int(random() % 6), y = int(random() % 5);
            map.heights.set(x, y, double((int(map.heights.at(x, y)) + 1 + int(random() % 3)) % 5));
            renderer.mark_changed();
        }
        const bool scrolled = pick >= 90 || (pick < 75 && random() % 4 == 0);
        const ScreenPos scroll_before = camera.scroll;
        if (scrolled) {
            camera.scroll.x += int(random() % 41) - 20;
            camera.scroll.y += int(random() % 41) - 20;
        }
        renderer.render_frame(surface, BACKGROUND, map, items, time_ms);
        if (marked && !scrolled) {
            EXPECT_EQ(renderer.last_frame(), FrameWork::changed) << "frame " << frame;
            ++changed;
        }
        // A scroll moves the picture, on raised ground and with the hero in a box too, and draws
        // what changed with it.
        if (scrolled && camera.scroll != scroll_before) {
            EXPECT_EQ(renderer.last_frame(), FrameWork::moved) << "frame " << frame;
            ++moved;
        }
        engine::IsoRenderer fresh{camera, iso};
        fresh.render_frame(expected, BACKGROUND, map, items, time_ms);
        ASSERT_EQ(support::first_differing_row(surface, expected), -1) << "frame " << frame;
        const auto unnoted = support::unnoted_change(before, surface);
        ASSERT_FALSE(unnoted) << "frame " << frame << ": pixel (" << unnoted->first << ", " << unnoted->second
                              << ") changed outside the notes";
    }
    EXPECT_GT(changed, 40);
    EXPECT_GT(moved, 30);
}

// On flat ground, a step of the animations draws the cells whose frame changed, not the picture.
TEST(MapAnimationSteps, DrawOnlyTheCellsWhoseFrameChanged) {
    engine::TileMap map = animated_town(false);
    // One animated cell, (0, 0), among cells that show none; and the boat.
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 5; ++y)
            if (x + y > 0) map.layers[0].tiles()->set_cell(x, y, {3});
    for (const gfx::PixelLayout layout : {gfx::PixelLayout::rgb888, gfx::PixelLayout::rgb565}) {
        engine::IsoCamera iso = engine::map_projection(map);
        engine::Camera camera{640, 400};
        camera.scroll = {200, 90};
        engine::IsoRenderer renderer{camera, iso};
        gfx::Surface surface = gfx::Surface::create(640, 400, layout);
        renderer.render_frame(surface, BACKGROUND, map, std::span<const DrawItem>{}, 0);
        surface.changes_shown();
        renderer.render_frame(surface, BACKGROUND, map, std::span<const DrawItem>{}, 121);  // its next frame
        EXPECT_EQ(renderer.last_frame(), FrameWork::changed);
        ASSERT_TRUE(surface.changes_known());
        std::int64_t noted = 0;
        for (const gfx::Rect& r : surface.changed_areas()) noted += std::int64_t(r.w) * r.h;
        EXPECT_GT(noted, 0);
        EXPECT_LT(noted, 640 * 400 / 10) << "a cell and the boat";
    }
}

INSTANTIATE_TEST_SUITE_P(LayoutsAndGround, MapChanges,
                         testing::Combine(testing::Values(gfx::PixelLayout::rgb888, gfx::PixelLayout::rgb565),
                                          testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<gfx::PixelLayout, bool>>& info) {
                             return std::string(std::get<0>(info.param) == gfx::PixelLayout::rgb888 ? "rgb888" : "rgb565") +
                                    (std::get<1>(info.param) ? "_raised" : "_flat");
                         });

}  // namespace
