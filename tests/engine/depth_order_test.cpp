// The depth order of boxes in the world, on real pixels: buildings of several footprints and
// heights, on flat and raised ground, with a character at a table of places around them and
// trees and cliffs beside them, in every rotation and listed in the worst order. Each item is
// drawn as its box's outline on the screen in a colour of its own, and every pixel is held
// against a ray cast through the boxes: the box nearest the viewer along the pixel's line of
// sight is the one the pixel must show.
#include "tarvelune/engine/renderer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tarvelune/engine/tile_shape.hpp"
#include "tarvelune/graphics/draw.hpp"
#include "tarvelune/graphics/surface.hpp"
#include "tests/support/hook_lists.hpp"
#include "tests/engine/ray_cast.hpp"
#include "tests/support/surface_pixels.hpp"

namespace {

using engine::DrawItem;
using engine::IsoCamera;
using engine::ScreenPos;
using engine::WorldBox;
using gfx::Color;

constexpr Color BACKGROUND{0, 0, 0};
constexpr int MAP = 12;
constexpr int W = 900;
constexpr int H = 640;

// Item n, from 0, in a colour of its own.
Color colour_of(std::size_t n) {
    const auto v = std::uint32_t(n + 1) * 2654435761u;  // spread, so neighbours differ plainly
    return {std::uint8_t(v >> 24 | 1), std::uint8_t(v >> 16), std::uint8_t(v >> 8)};
}

using engine_test::RayCast;
using engine_test::Solid;

Solid solid_of(const DrawItem& item) { return engine_test::solid_of(item.gx, item.gy, item.box ? *item.box : WorldBox{}); }

struct Scene {
    std::vector<DrawItem> items;
    std::vector<WorldBox> boxes;  // pointed to by the items; reserved, so they never move
    std::string title;

    Scene() { boxes.reserve(512); }
    Scene(const Scene&) = delete;

    void add(int x, int y, std::optional<WorldBox> box = std::nullopt) {
        const WorldBox* b = nullptr;
        if (box) {
            boxes.push_back(*box);
            b = &boxes.back();
        }
        items.push_back({"box", x, y, items.size(), b});
    }
};

// The hook: the outline of the item's box on the screen, filled in its colour. It draws from
// the anchor alone, as a game's hook does, with the box's size as the view turns it.
bool draw_box(gfx::Surface& surface, std::string_view kind, ScreenPos a, const std::any& data) {
    if (kind != "box") return false;
    const auto& [n, box] = std::any_cast<const std::pair<std::size_t, WorldBox>&>(data);
    const IsoCamera& iso = *engine::drawing_projection();
    const double hw = iso.drawn_tile_width() / 2;
    const double hh = iso.drawn_tile_height() / 2;
    const double lv = iso.drawn_level_height();
    const bool across = iso.rotation % 2 == 1;
    const double bw = across ? box.h : box.w;
    const double bh = across ? box.w : box.h;
    const double bz = box.height;
    const auto at = [&](double dx, double dy, double dz) {
        return ScreenPos{a.x + (dx - dy) * hw, a.y + (dx + dy) * hh - dz * lv};
    };
    const std::array<ScreenPos, 6> outline{at(0, 0, bz), at(bw, 0, bz), at(bw, 0, 0),
                                           at(bw, bh, 0), at(0, bh, 0), at(0, bh, bz)};
    gfx::fill_polygon(surface, colour_of(n), outline);
    return true;
}

class DepthOrder : public testing::Test {
protected:
    void SetUp() override { engine::on_draw(draw_box); }

    // Renders the scene in every rotation, its items listed in its own order, backwards and
    // shuffled (no order of the list may matter), and holds every pixel that shows a box
    // plainly against the ray cast.
    void check(const Scene& scene) {
        std::vector<std::vector<std::size_t>> orders(3, std::vector<std::size_t>(scene.items.size()));
        for (std::size_t n = 0; n < scene.items.size(); ++n) orders[0][n] = n;
        orders[1].assign(orders[0].rbegin(), orders[0].rend());
        orders[2] = orders[0];
        std::shuffle(orders[2].begin(), orders[2].end(), std::mt19937(int(scene.items.size())));
        long above_ground = 0;
        for (int rotation = 0; rotation < 4; ++rotation) {
            IsoCamera iso{64, 32, MAP, rotation};
            engine::Camera camera(W, H);
            camera.scroll = {W / 2.0, 140};
            std::vector<Solid> solids;
            for (const DrawItem& item : scene.items) solids.push_back(engine_test::turned(solid_of(item), rotation, MAP, MAP));
            const RayCast rays(solids, iso, camera.scroll, W, H);
            // Each pixel's box: -1 for the background, -2 for a pixel on an edge.
            std::vector<long> expected(std::size_t(W) * H);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const auto seen = rays.plainly(x, y);
                    const long e = !seen ? -2 : *seen ? long((*seen)->box) : -1;
                    expected[std::size_t(y) * W + x] = e;
                    above_ground += e >= 0 && solids[std::size_t(e)].z1 > 0;
                }
            for (std::size_t o = 0; o < orders.size(); ++o) {
                SCOPED_TRACE(scene.title + ", rotation " + std::to_string(rotation) + ", listed " +
                             (o == 0 ? "in order" : o == 1 ? "backwards" : "shuffled"));
                std::vector<DrawItem> listed;
                for (const std::size_t n : orders[o]) {
                    DrawItem item = scene.items[n];
                    item.data = std::pair{n, item.box ? *item.box : WorldBox{}};
                    listed.push_back(item);
                }
                engine::IsoRenderer renderer(camera, iso);
                gfx::Surface surface = gfx::Surface::create(W, H);
                renderer.render_frame(surface, BACKGROUND, listed);
                int wrong = 0;
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) {
                        const long e = expected[std::size_t(y) * W + x];
                        if (e == -2) continue;
                        const Color want = e >= 0 ? colour_of(std::size_t(e)) : BACKGROUND;
                        if (surface.pixel(x, y) != want && ++wrong <= 5) {
                            std::ostringstream what;
                            what << "pixel (" << x << ", " << y << ") should show ";
                            if (e >= 0)
                                what << "item " << e << " of (" << scene.items[std::size_t(e)].gx << ", "
                                     << scene.items[std::size_t(e)].gy << ")";
                            else
                                what << "the background";
                            const Color got = surface.pixel(x, y);
                            long shown = -1;
                            for (std::size_t n = 0; n < scene.items.size(); ++n)
                                if (colour_of(n) == got) shown = long(n);
                            what << " but shows ";
                            if (shown >= 0)
                                what << "item " << shown << " of (" << scene.items[std::size_t(shown)].gx << ", "
                                     << scene.items[std::size_t(shown)].gy << ")";
                            else
                                what << "no item";
                            ADD_FAILURE() << what.str();
                        }
                    }
                EXPECT_EQ(wrong, 0);
            }
        }
        EXPECT_GT(above_ground, 2000) << scene.title << ": boxes above the ground show";
    }

    support::EmptyHookLists hooks;
};

// The ground of a MAP × MAP map, flat cells, with `raised` cells standing `levels` high.
void ground(Scene& scene, double levels = 0, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
    for (int x = 0; x < MAP; ++x)
        for (int y = 0; y < MAP; ++y) {
            const bool up = x >= x0 && x <= x1 && y >= y0 && y <= y1;
            if (up) scene.add(x, y, WorldBox{.height = levels});
            else scene.add(x, y);
        }
}

struct Building {
    int w, h;       // footprint
    double height;  // in levels
};

// Around a building at (4, 4): places a character stands at, in cells from the building's
// corner, on every side and at its corners, close and a little off.
std::vector<std::pair<double, double>> around(const Building& b) {
    std::vector<std::pair<double, double>> places;
    for (double t : {-0.6, 0.2, 0.5 * b.w, b.w - 0.3}) {
        places.push_back({t, -0.6});        // behind, along its back edge on y
        places.push_back({t, b.h + 0.1});   // in front, along its front edge on y
    }
    for (double t : {0.3, 0.5 * b.h, b.h - 0.7}) {
        places.push_back({-0.6, t});        // behind on x
        places.push_back({b.w + 0.1, t});   // in front on x
    }
    places.push_back({b.w + 0.05, b.h + 0.05});  // the front corner
    return places;
}

// A character's box, half a cell a side and one and a half levels high, standing at (x, y).
WorldBox character(double x, double y, double elevation, int& cell_x, int& cell_y) {
    cell_x = int(std::floor(x));
    cell_y = int(std::floor(y));
    return {.w = 0.5, .h = 0.5, .x = x - cell_x, .y = y - cell_y, .elevation = elevation, .height = 1.5};
}

TEST_F(DepthOrder, CharactersAroundABuildingOfAnyFootprintAndHeight) {
    const Building buildings[] = {{1, 1, 2}, {2, 2, 1}, {2, 2, 3}, {3, 2, 2}, {1, 4, 1.5}, {4, 1, 2.5}, {4, 4, 3}};
    for (const Building& b : buildings) {
        // The places, in groups of characters that stand clear of one another.
        std::vector<std::vector<std::pair<double, double>>> groups;
        for (const auto& place : around(b)) {
            const auto clear = [&](const std::pair<double, double>& other) {
                return std::abs(place.first - other.first) >= 0.5 || std::abs(place.second - other.second) >= 0.5;
            };
            const auto group = std::find_if(groups.begin(), groups.end(),
                                            [&](const auto& g) { return std::all_of(g.begin(), g.end(), clear); });
            if (group != groups.end())
                group->push_back(place);
            else
                groups.push_back({place});
        }
        for (const auto& group : groups) {
            Scene scene;
            std::ostringstream title;
            title << b.w << " x " << b.h << " building " << b.height << " high, characters at";
            for (const auto& [px, py] : group) title << " (" << px << ", " << py << ")";
            scene.title = title.str() + " from its corner";
            ground(scene);
            scene.add(4, 4, WorldBox{.w = double(b.w), .h = double(b.h), .height = b.height});
            for (const auto& [px, py] : group) {
                int cx = 0, cy = 0;
                const WorldBox box = character(4 + px, 4 + py, 0, cx, cy);
                scene.add(cx, cy, box);
            }
            check(scene);
        }
    }
}

// Raised ground: a block of cells two levels up, a building standing on it and one below its
// cliff, trees (boxes on their own cells) beside both, and characters on the top, at the foot
// of the cliff in front and behind.
TEST_F(DepthOrder, BesideRaisedGroundAndCliffs) {
    struct Place {
        double x, y, elevation;
    };
    const Place characters[] = {
        {5.3, 3.2, 2},   // on the raised block, beside the building there
        {7.2, 5.5, 0},   // at the foot of the cliff, in front on x
        {4.4, 7.1, 0},   // at the foot of the cliff, in front on y
        {2.45, 4.5, 0},  // behind the block on x, hidden by it in part
        {4.5, 2.45, 0},  // behind the block on y
        {6.4, 6.4, 2},   // on the block's front corner
        {7.05, 8.05, 0}, // beside a tree
    };
    Scene scene;
    scene.title = "a raised block with a house on it, a tower, trees and characters";
    ground(scene, 2, 3, 3, 6, 6);
    scene.add(3, 3, WorldBox{.w = 2, .h = 2, .elevation = 2, .height = 1.5});  // a house on the block
    scene.add(8, 2, WorldBox{.w = 2, .h = 3, .height = 3});                    // a tower below it
    scene.add(7, 7, WorldBox{.height = 2.5});                                  // trees
    scene.add(2, 6, WorldBox{.height = 2.5});
    scene.add(6, 3, WorldBox{.elevation = 2, .height = 1});
    for (const Place& c : characters) {
        int cx = 0, cy = 0;
        const WorldBox box = character(c.x, c.y, c.elevation, cx, cy);
        scene.add(cx, cy, box);
    }
    check(scene);
}

// Two buildings whose footprints interleave (an L of cells around a square), which no key of a
// single cell orders in every rotation.
TEST_F(DepthOrder, BuildingsSideBySideWhoseCellsInterleave) {
    Scene scene;
    scene.title = "a long wall behind a square house";
    ground(scene);
    scene.add(2, 3, WorldBox{.w = 1, .h = 4, .height = 2});     // a wall along y
    scene.add(3, 2, WorldBox{.w = 4, .h = 1, .height = 1.5});   // a wall along x
    scene.add(3, 3, WorldBox{.w = 2, .h = 2, .height = 3});     // the house in their corner
    scene.add(5, 5, WorldBox{.w = 3, .h = 1, .height = 1});     // a low shed in front
    scene.add(8, 3, WorldBox{.w = 1, .h = 3, .height = 2.5});
    check(scene);
}

// A picture of boxes moved by a scroll is the picture drawn whole at the new scroll: the strips
// a scroll uncovers hold some of the items only, in the order of the whole scene where their
// outlines overlap. Characters a quarter of a cell off their cells' corners stand on whole
// pixels, those a tenth off between pixels; both move with the picture.
TEST_F(DepthOrder, AScrolledPictureOfBoxesIsTheWholeRedraw) {
    for (const double offset : {0.25, 0.1}) {
        Scene scene;
        scene.title = "characters " + std::to_string(offset) + " of a cell off their cells";
        ground(scene, 1, 6, 2, 8, 4);
        scene.add(3, 3, WorldBox{.w = 2, .h = 3, .height = 2.5});
        scene.add(6, 2, WorldBox{.w = 2, .h = 2, .elevation = 1, .height = 2});
        for (const int x : {2, 5, 7, 9})
            for (const int y : {2, 6, 8}) scene.add(x, y, WorldBox{.w = 0.5, .h = 0.5, .x = offset, .y = offset, .height = 1.5});
        std::vector<DrawItem> items = scene.items;
        for (std::size_t n = 0; n < items.size(); ++n) items[n].data = std::pair{n, items[n].box ? *items[n].box : WorldBox{}};
        for (int rotation = 0; rotation < 4; ++rotation) {
            SCOPED_TRACE(scene.title + ", rotation " + std::to_string(rotation));
            IsoCamera iso{64, 32, MAP, rotation};
            engine::Camera camera(W, H);
            camera.scroll = {W / 2.0, 140};
            engine::IsoRenderer renderer(camera, iso);
            renderer.margin = {64, 160, 64, 64};
            gfx::Surface moved = gfx::Surface::create(W, H);
            renderer.render_frame(moved, BACKGROUND, items);
            for (const auto& [dx, dy] : {std::pair{37, 0}, {0, -53}, {-90, 41}, {12, 7}}) {
                camera.scroll.x += dx;
                camera.scroll.y += dy;
                renderer.render_frame(moved, BACKGROUND, items);
                // Moved, boxes between pixels too: every anchor moves by the whole step.
                EXPECT_EQ(renderer.last_frame(), engine::FrameWork::moved);
                engine::IsoRenderer fresh(camera, iso);
                fresh.margin = renderer.margin;
                gfx::Surface whole = gfx::Surface::create(W, H);
                fresh.render_frame(whole, BACKGROUND, items);
                EXPECT_EQ(support::first_differing_row(moved, whole), -1) << "scrolled by " << dx << ", " << dy;
            }
        }
    }
}

}  // namespace
