// Height: anchors lifted by elevation; raised ground drawn with its sides through the standard
// helper, held on every pixel against a ray cast through its columns in every rotation; camera
// bounds and culling that take in what stands above the flat outline; the heights a game sets
// and the elevation a map's tiles and layers are given.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tarvelune/engine/cell_heights.hpp"
#include "tarvelune/engine/ground_sides.hpp"
#include "tarvelune/engine/map_elevation.hpp"
#include "tarvelune/engine/picking.hpp"
#include "tarvelune/engine/renderer.hpp"
#include "tarvelune/engine/tile_shape.hpp"
#include "tarvelune/graphics/draw.hpp"
#include "tarvelune/graphics/image.hpp"
#include "tarvelune/graphics/surface.hpp"
#include "tests/engine/ray_cast.hpp"
#include "tests/support/hook_lists.hpp"
#include "tests/support/surface_pixels.hpp"

namespace {

using engine::DrawItem;
using engine::IsoCamera;
using engine::ScreenPos;
using engine::WorldBox;
using engine_test::Face;
using engine_test::Seen;
using gfx::Color;

constexpr Color BACKGROUND{0, 0, 0};

Color colour_of(std::size_t n) {
    const auto v = std::uint32_t(n + 1) * 2654435761u;
    return {std::uint8_t(v >> 24 | 1), std::uint8_t(v >> 16), std::uint8_t(v >> 8)};
}

// The anchor worked out from the footprint's corners: of the four, the one the view shows
// highest, lifted by the elevation.
ScreenPos anchor_from_corners(const IsoCamera& iso, int x, int y, const WorldBox& box) {
    const double x0 = x + box.x, y0 = y + box.y;
    const double w = iso.map_width(), h = iso.map_height();
    ScreenPos best{0, INFINITY};
    for (const double px : {x0, x0 + box.w})
        for (const double py : {y0, y0 + box.h}) {
            double rx = px, ry = py;
            if (iso.rotation == 1) rx = py, ry = w - px;
            if (iso.rotation == 2) rx = w - px, ry = h - py;
            if (iso.rotation == 3) rx = h - py, ry = px;
            const ScreenPos p{(rx - ry) * iso.drawn_tile_width() / 2, (rx + ry) * iso.drawn_tile_height() / 2};
            if (p.y < best.y) best = p;
        }
    return {best.x, best.y - box.elevation * iso.level_height * iso.zoom};
}

TEST(Height, AnAnchorIsTheTopOfItsBoxsBaseLiftedByItsElevation) {
    struct Case {
        int x, y;
        WorldBox box;
    };
    const Case cases[] = {
        {3, 4, {}},
        {3, 4, {.elevation = 2}},
        {3, 4, {.elevation = -1.5}},
        {0, 11, {.height = 3}},
        {5, 5, {.w = 2, .h = 2, .elevation = 1, .height = 2}},
        {2, 7, {.w = 4, .h = 1}},
        {8, 1, {.w = 1, .h = 3, .elevation = 0.5}},
        {6, 6, {.w = 0.5, .h = 0.5, .x = 0.25, .y = 0.75, .elevation = 3, .height = 1.5}},
    };
    for (const double zoom : {1.0, 0.5, 1.7}) {
        for (const int level : {16, 10}) {
            for (int rotation = 0; rotation < 4; ++rotation) {
                IsoCamera iso{64, 32, 12, rotation, 12, 9, zoom};
                iso.level_height = level;
                for (const Case& c : cases) {
                    const ScreenPos got = iso.to_screen(c.x, c.y, c.box);
                    const ScreenPos want = anchor_from_corners(iso, c.x, c.y, c.box);
                    EXPECT_NEAR(got.x, want.x, 1e-9) << "rotation " << rotation << ", zoom " << zoom;
                    EXPECT_NEAR(got.y, want.y, 1e-9) << "rotation " << rotation << ", zoom " << zoom;
                }
                // The flat box of a cell is the cell's own anchor, exactly.
                EXPECT_EQ(iso.to_screen(3, 4, WorldBox{}), iso.to_screen(3, 4));
            }
        }
    }
    EXPECT_EQ(IsoCamera({64, 32}).level_height, 16) << "half a tile's height unless set";
    EXPECT_EQ(IsoCamera({63, 31}).level_height, 15);
}

// A terrain of columns: the ground of each cell stands `heights` levels high. Its items, one a
// cell (the flat box where the ground is at 0, the column of its height elsewhere), draw the
// cell's top lifted by its height and its sides through the standard helper, the top, left and
// right faces each in a colour of their own.
struct Terrain {
    int width, height;
    std::vector<double> levels;  // row by row
    std::vector<WorldBox> boxes;
    std::vector<DrawItem> items;

    Terrain(int w, int h, const std::vector<double>& l) : width(w), height(h), levels(l) {
        boxes.reserve(std::size_t(w) * h + 64);
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y) {
                const double level = at(x, y);
                const WorldBox* box = nullptr;
                if (level != 0) {
                    boxes.push_back({.height = level});
                    box = &boxes.back();
                }
                items.push_back({"ground", x, y, items.size(), box});
            }
    }
    double at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0;
        return levels[std::size_t(y) * width + x];
    }
    void add(int x, int y, const WorldBox& box) {
        boxes.push_back(box);
        items.push_back({"box", x, y, items.size(), &boxes.back()});
    }
};

const Terrain* _terrain = nullptr;  // the one the hooks draw

bool draw_ground(gfx::Surface& s, std::string_view kind, ScreenPos a, const std::any& data) {
    if (kind != "ground") return false;
    const IsoCamera& iso = *engine::drawing_projection();
    const std::size_t n = std::any_cast<std::size_t>(data);
    const DrawItem& item = _terrain->items[n];
    const double level = _terrain->at(item.gx, item.gy);
    const ScreenPos top{a.x, a.y - level * iso.drawn_level_height()};
    gfx::fill_polygon(s, colour_of(3 * n), engine::tile_diamond(top, iso));
    const engine::SideDrops drops =
        engine::side_drops(iso, item.gx, item.gy, [](int x, int y) { return _terrain->at(x, y); });
    engine::draw_ground_sides(s, top, iso, drops, colour_of(3 * n + 1), colour_of(3 * n + 2));
    return true;
}

// A box standing on the ground, drawn as its outline in one colour.
bool draw_box(gfx::Surface& s, std::string_view kind, ScreenPos a, const std::any& data) {
    if (kind != "box") return false;
    const std::size_t n = std::any_cast<std::size_t>(data);
    gfx::fill_polygon(s, colour_of(3 * n), engine::box_outline(a, *_terrain->items[n].box, *engine::drawing_projection()));
    return true;
}

Color colour_seen(const Terrain& terrain, const Seen& seen) {
    const bool ground = terrain.items[seen.box].kind == "ground";
    const std::size_t base = 3 * seen.box;
    if (!ground) return colour_of(base);
    return colour_of(seen.face == Face::top ? base : seen.face == Face::left ? base + 1 : base + 2);
}

class RaisedGround : public testing::Test {
protected:
    void SetUp() override {
        engine::on_draw(draw_ground);
        engine::on_draw(draw_box);
    }
    void TearDown() override { _terrain = nullptr; }

    // Every pixel that shows one face plainly shows that face's colour, in every rotation and
    // at the zooms given.
    void check(const Terrain& terrain, const std::string& title, std::initializer_list<double> zooms) {
        _terrain = &terrain;
        constexpr int W = 900, H = 600;
        long sides = 0;
        for (const double zoom : zooms) {
            for (int rotation = 0; rotation < 4; ++rotation) {
                SCOPED_TRACE(title + ", zoom " + std::to_string(zoom) + ", rotation " + std::to_string(rotation));
                IsoCamera iso{64, 32, 12, rotation, terrain.width, terrain.height, zoom};
                engine::Camera camera(W, H);
                camera.scroll = {W / 2.0, 150 + 30 * zoom};
                engine::IsoRenderer renderer(camera, iso);
                gfx::Surface surface = gfx::Surface::create(W, H);
                renderer.render_frame(surface, BACKGROUND, terrain.items);
                std::vector<engine_test::Solid> solids;
                for (const DrawItem& item : terrain.items)
                    solids.push_back(engine_test::turned(
                        engine_test::solid_of(item.gx, item.gy, item.box ? *item.box : WorldBox{}), rotation,
                        terrain.width, terrain.height));
                const engine_test::RayCast rays(solids, iso, camera.scroll, W, H);
                int wrong = 0;
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) {
                        const auto seen = rays.plainly(x, y);
                        if (!seen) continue;
                        const Color want = *seen ? colour_seen(terrain, **seen) : BACKGROUND;
                        sides += *seen && (*seen)->face != Face::top;
                        if (surface.pixel(x, y) != want && ++wrong <= 5) {
                            std::ostringstream what;
                            what << "pixel (" << x << ", " << y << ")";
                            if (*seen) {
                                const DrawItem& item = terrain.items[(*seen)->box];
                                what << " should show the " << ((*seen)->face == Face::top ? "top" : (*seen)->face == Face::left ? "left side" : "right side")
                                     << " of " << item.kind << " (" << item.gx << ", " << item.gy << ")";
                            } else {
                                what << " should show the background";
                            }
                            ADD_FAILURE() << what.str();
                        }
                    }
                EXPECT_EQ(wrong, 0);
            }
        }
        EXPECT_GT(sides, 1000) << "the sides of raised ground show";
    }

    support::EmptyHookLists hooks;
};

TEST_F(RaisedGround, TopsAndSidesAreWhatTheViewShowsInEveryRotation) {
    // A hill with a plateau, a cliff three levels down to a flat bay, a lone pillar, steps.
    const std::vector<double> levels = {
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
        0, 1, 1, 1, 0, 0, 0, 0, 3, 0,  //
        0, 1, 2, 2, 1, 0, 0, 0, 0, 0,  //
        0, 1, 2, 3, 3, 3, 3, 3, 0, 0,  //
        0, 0, 1, 3, 3, 3, 3, 3, 0, 0,  //
        0, 0, 0, 3, 3, 0, 0, 0, 0, 0,  //
        1, 2, 0, 0, 0, 0, 0, 0, 1, 0,  //
        0, 0, 0, 0, 0, 0, 0, 1, 2, 3,  //
    };
    Terrain terrain(10, 8, levels);
    terrain.add(4, 3, WorldBox{.w = 2, .h = 1, .elevation = 3, .height = 1.5});                  // a hut on the plateau
    terrain.add(6, 5, WorldBox{.w = 0.5, .h = 0.5, .x = 0.2, .y = 0.3, .height = 1.5});          // below the cliff
    terrain.add(2, 3, WorldBox{.w = 0.5, .h = 0.5, .x = 0.25, .y = 0.25, .elevation = 2, .height = 1.5});  // on a step
    check(terrain, "a hill, a cliff and a pillar", {1.0, 0.5});
}

// The camera kept over the map sees the top of the ground raised at its top corner: the bounds
// reach IsoCamera::highest levels above the flat outline. So does the culling of cells.
TEST_F(RaisedGround, CameraBoundsAndCullingTakeInWhatStandsAboveTheFlatOutline) {
    constexpr int SIZE = 12;
    std::vector<double> levels(SIZE * SIZE, 0.0);
    for (const auto& [x, y] : {std::pair{0, 0}, {SIZE - 1, 0}, {0, SIZE - 1}, {SIZE - 1, SIZE - 1}})
        levels[std::size_t(y) * SIZE + x] = 3;
    Terrain terrain(SIZE, SIZE, levels);
    _terrain = &terrain;
    constexpr int W = 300, H = 150;  // smaller than the map at every zoom tried, so the bounds hold it
    for (const double zoom : {1.0, 0.5, 2.0}) {
        for (int rotation = 0; rotation < 4; ++rotation) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << ", rotation " << rotation);
            IsoCamera iso{64, 32, SIZE, rotation, 0, 0, zoom};
            iso.highest = 3;
            engine::Camera camera(W, H);
            camera.set_bounds(iso);
            camera.scroll.y = 1e9;  // as far down as the bounds let the map go: its top in view
            camera.keep_in_bounds();
            engine::IsoRenderer renderer(camera, iso);
            gfx::Surface surface = gfx::Surface::create(W, H);
            renderer.render_frame(surface, BACKGROUND, terrain.items);
            // The raised corner's top vertex is the view's first row, and drawn there.
            const ScreenPos top = camera.apply(engine::map_diamond(iso).top);
            EXPECT_EQ(top.y - 3 * iso.drawn_level_height(), 0);
            EXPECT_NE(surface.pixel(int(top.x), 0), BACKGROUND);
            // Every cell seen in a strip at the bottom of the view is among the cells to draw
            // for it, those raised into it from below too: the raised bottom corner, whose flat
            // tile lies just below the view.
            const engine::GridPos bottom = iso.get_unrotated_coords(SIZE - 1, SIZE - 1);
            camera.bounds.reset();
            camera.scroll.y = H + 10 - iso.to_screen(bottom.x, bottom.y).y;
            gfx::fill(surface, BACKGROUND);
            renderer.render(surface, terrain.items);
            const int column = int(camera.apply(iso.to_screen(bottom.x, bottom.y)).x);
            const gfx::Rect strip{column - 8, H - 40, 16, 40};
            const std::optional<engine::CellBox> box = engine::cells_in_view(iso, camera, strip);
            ASSERT_TRUE(box);
            bool corner_seen = false;
            for (int y = strip.y; y < H; ++y)
                for (int x = strip.x; x < strip.x + strip.w; ++x) {
                    const Color c = surface.pixel(x, y);
                    if (c == BACKGROUND) continue;
                    for (std::size_t n = 0; n < terrain.items.size(); ++n)
                        if (colour_of(3 * n) == c || colour_of(3 * n + 1) == c || colour_of(3 * n + 2) == c) {
                            const DrawItem& item = terrain.items[n];
                            corner_seen = corner_seen || (item.gx == bottom.x && item.gy == bottom.y);
                            ASSERT_TRUE(item.gx >= box->x0 && item.gx <= box->x1 && item.gy >= box->y0 && item.gy <= box->y1)
                                << "(" << item.gx << ", " << item.gy << ") shows in the strip at (" << x << ", " << y
                                << ") but is not among the cells to draw";
                        }
                }
            EXPECT_TRUE(corner_seen) << "the raised corner shows in the strip";
        }
    }
    // Sunk ground reaches below the flat outline's bottom.
    IsoCamera iso{64, 32};
    const engine::PixelRect flat = engine::map_rect(iso);
    iso.lowest = -2;
    iso.highest = 1.5;
    const engine::PixelRect reach = engine::map_rect(iso);
    EXPECT_EQ(reach.top, flat.top - 1.5 * 16);
    EXPECT_EQ(reach.bottom, flat.bottom + 2 * 16);
    EXPECT_EQ(reach.left, flat.left);
    EXPECT_EQ(reach.right, flat.right);
}

// The standard sides fill, with the top, the outline of the column they stand for, pixel for
// pixel, at anchors on and between pixels and at zooms; a side that does not fall draws nothing.
TEST(GroundSides, WithTheTopTheyFillTheColumnsOutlineExactly) {
    constexpr int W = 200, H = 200;
    for (const double zoom : {1.0, 0.3, 1.5}) {
        for (const ScreenPos anchor : {ScreenPos{100, 60}, ScreenPos{100.5, 60.25}, ScreenPos{99.37, 58.81}}) {
            for (const double levels : {1.0, 2.5, 4.0}) {
                SCOPED_TRACE(testing::Message() << "zoom " << zoom << ", anchor (" << anchor.x << ", " << anchor.y
                                                << "), " << levels << " levels");
                const IsoCamera iso{64, 32, 12, 0, 0, 0, zoom};
                gfx::Surface parts = gfx::Surface::create(W, H);
                gfx::fill_polygon(parts, support::INK, engine::tile_diamond(anchor, iso));
                engine::draw_ground_sides(parts, anchor, iso, {levels, levels}, support::INK, support::INK);
                gfx::Surface whole = gfx::Surface::create(W, H);
                const ScreenPos base{anchor.x, anchor.y + levels * iso.drawn_level_height()};
                gfx::fill_polygon(whole, support::INK, engine::box_outline(base, WorldBox{.height = levels}, iso));
                EXPECT_TRUE(support::same_pixels(support::painted(parts), support::painted(whole)));
            }
        }
    }
    gfx::Surface none = gfx::Surface::create(50, 50);
    const std::uint64_t version = none.version();
    engine::draw_ground_sides(none, {25, 10}, IsoCamera{64, 32}, {0, 0}, support::INK, support::INK);
    EXPECT_EQ(none.version(), version) << "no side falls, none is drawn";
}

// A cell's sides fall to its neighbours in front as the view turns: across its lower left edge
// and its lower right edge.
TEST(GroundSides, DropsAreToTheNeighboursInFrontInEveryRotation) {
    // Cell (5, 5) at level 4, its neighbours each at a level of their own.
    const auto level = [](int x, int y) {
        if (x == 5 && y == 5) return 4.0;
        if (x == 6 && y == 5) return 1.0;  // +x
        if (x == 5 && y == 6) return 2.0;  // +y
        if (x == 4 && y == 5) return 3.0;  // -x
        if (x == 5 && y == 4) return 5.0;  // -y, higher
        return 0.0;
    };
    struct Case {
        int rotation;
        engine::SideDrops drops;
    };
    // Unturned, the lower left edge faces +y and the lower right +x; each turn moves them on.
    const Case cases[] = {{0, {2, 3}}, {1, {1, 2}}, {2, {0, 1}}, {3, {3, 0}}};
    for (const Case& c : cases) {
        const IsoCamera iso{64, 32, 12, c.rotation};
        EXPECT_EQ(engine::side_drops(iso, 5, 5, level), c.drops) << "rotation " << c.rotation;
    }
    EXPECT_EQ(engine::side_drops(IsoCamera{64, 32}, 5, 5, [](int, int) { return std::nan(""); }), engine::SideDrops{});
}

TEST(CellHeights, HoldsWhatIsSetAnywhereAndZeroElsewhere) {
    engine::CellHeights heights;
    EXPECT_EQ(heights.at(3, 3), 0);
    EXPECT_TRUE(heights.bounds().empty());
    heights.set(3, 4, 2.5);
    heights.set(-40, 17, -1);
    heights.set(1000, -3, 7);
    EXPECT_EQ(heights.at(3, 4), 2.5);
    EXPECT_EQ(heights.at(-40, 17), -1);
    EXPECT_EQ(heights.at(1000, -3), 7);
    EXPECT_EQ(heights.at(4, 3), 0);
    EXPECT_EQ(heights.at(-1000000, 1000000), 0);
    EXPECT_EQ(heights.highest(), 7);
    EXPECT_EQ(heights.lowest(), -1);
    const engine::CellRect b = heights.bounds();
    EXPECT_TRUE(b.contains(-40, 17) && b.contains(1000, -3) && b.contains(3, 4));
    // Equal to heights that hold the same levels over another rectangle.
    engine::CellHeights same;
    same.set(1000, -3, 7);
    same.set(3, 4, 2.5);
    same.set(-40, 17, -1);
    same.set(500, 500, 0);
    EXPECT_EQ(heights, same);
    same.set(500, 500, 0.5);
    EXPECT_NE(heights, same);
    // The highest and the lowest follow cells lowered and raised again.
    heights.set(1000, -3, 1);
    EXPECT_EQ(heights.highest(), 2.5);
    heights.set(-40, 17, 0);
    EXPECT_EQ(heights.lowest(), 0);
    heights.set(1000, -3, 7);
    heights.set(-40, 17, -1);
    // Too wide a rectangle is refused whole.
    EXPECT_THROW(heights.set(1 << 30, 1 << 30, 1), std::length_error);
    EXPECT_EQ(heights.at(3, 4), 2.5);
    EXPECT_EQ(heights.bounds(), b);
}

// A map's cells stand at the heights the game sets, plus the elevation its tiles and layers
// (and the groups they are in) are given as a property, an int or a float.
TEST(MapElevation, HeightsTilesLayersAndGroupsAddUp) {
    engine::TileMap map;
    map.width = 4;
    map.height = 3;
    map.tile_width = 64;
    map.tile_height = 32;
    engine::Tileset set;
    set.first_gid = 1;
    set.tile_width = 64;
    set.tile_height = 32;
    set.tile_count = 4;
    set.columns = 4;
    set.image = std::make_shared<const gfx::Image>(
        gfx::Image::from_pixels(256, 32, std::vector<gfx::Rgba>(256 * 32, gfx::Rgba{9, 9, 9, 255})));
    const auto elevated = [&](std::uint32_t id, engine::PropertyValue value) {
        engine::TileData data;
        data.id = id;
        data.properties.set(engine::ELEVATION_PROPERTY, std::move(value));
        set.tiles.push_back(std::move(data));
    };
    elevated(1, std::int64_t{2});
    elevated(2, 0.5);
    elevated(3, std::string("high"));  // not a number: 0
    map.tilesets.push_back(set);
    engine::Layer& ground = map.add_tile_layer("ground");
    ground.tiles()->set_cell(0, 0, {1});  // tile 0: no elevation
    ground.tiles()->set_cell(1, 0, {2});  // tile 1: 2 levels
    ground.tiles()->set_cell(2, 0, {3});  // tile 2: half a level
    ground.tiles()->set_cell(3, 0, {4});
    engine::Layer roofs = ground;
    roofs.name = "roofs";
    roofs.properties.set(engine::ELEVATION_PROPERTY, 1.5);
    engine::Layer group;
    group.name = "town";
    group.properties.set(engine::ELEVATION_PROPERTY, std::int64_t{1});
    group.content = engine::GroupLayer{{roofs}};
    map.layers.push_back(group);
    map.heights.set(1, 0, 1);
    map.heights.set(2, 2, -2);

    const engine::Layer& g = *map.find_layer("ground");
    const engine::Layer& r = *map.find_layer("roofs");
    EXPECT_EQ(engine::cell_elevation(map, g, 0, 0), 0);
    EXPECT_EQ(engine::cell_elevation(map, g, 1, 0), 3);    // 2 from its tile, 1 set by the game
    EXPECT_EQ(engine::cell_elevation(map, g, 2, 0), 0.5);
    EXPECT_EQ(engine::cell_elevation(map, g, 3, 0), 0);    // a property that is no number
    EXPECT_EQ(engine::cell_elevation(map, g, 2, 2), -2);   // no tile, sunk by the game
    EXPECT_EQ(engine::cell_elevation(map, r, 1, 0), 5.5);  // 1 + 2, and 1.5 for the layer, 1 for its group
    EXPECT_EQ(engine::elevation_range(map), (engine::ElevationRange{0, 5.5}))
        << "cells without a tile are left out of the range";
    map.layers.back().visible = false;
    EXPECT_EQ(engine::elevation_range(map), (engine::ElevationRange{0, 3})) << "a hidden group's cells are not drawn";
}

}  // namespace
