// The camera at a zoom: a zoom about a window point keeps the map point under it; bounds and a
// followed cell hold at every zoom; bounds of the map's diamond keep a tile under every pixel.
#include "tarvelune/engine/camera.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tarvelune/engine/picking.hpp"
#include "tarvelune/engine/renderer.hpp"
#include "tarvelune/engine/tile_shape.hpp"
#include "tarvelune/graphics/draw.hpp"
#include "tarvelune/graphics/platform.hpp"
#include "tarvelune/graphics/surface.hpp"
#include "tests/support/hook_lists.hpp"

namespace {

using engine::BoundsShape;
using engine::Camera;
using engine::GridPos;
using engine::IsoCamera;
using engine::PixelRect;
using engine::ScreenPos;

IsoCamera map_of(int width, int height, int rotation = 0, double zoom = 1.0) {
    return {64, 32, 12, rotation, width, height, zoom};
}

// The map point under a window point, in pixels at zoom 1 before scrolling.
ScreenPos map_point(const IsoCamera& iso, const Camera& camera, ScreenPos window) {
    return {(window.x - camera.scroll.x) / iso.zoom, (window.y - camera.scroll.y) / iso.zoom};
}

TEST(CameraZoom, KeepsTheMapPointUnderTheGivenWindowPoint) {
    struct Case {
        double from, to;
        ScreenPos keep;
        ScreenPos scroll;
    };
    const Case cases[] = {
        {1, 2, {640, 360}, {640, 180}},      {1, 0.5, {0, 0}, {640, 180}},
        {1, 0.3, {1279, 719}, {-77.5, 33.25}}, {0.3, 4, {311, 97}, {1000.1, -2000.7}},
        {4, 0.25, {5, 700}, {-12345.6, 789}}, {1.5, 1.25, {640.5, 360.5}, {0, 0}},
    };
    for (const Case& c : cases) {
        for (int rotation = 0; rotation < 4; ++rotation) {
            IsoCamera iso = map_of(40, 24, rotation, c.from);
            Camera camera(1280, 720);
            camera.scroll = c.scroll;
            SCOPED_TRACE(testing::Message() << c.from << " to " << c.to << ", rotation " << rotation);
            const ScreenPos before = map_point(iso, camera, c.keep);
            // The cell under the point, where the point is a pixel inside a tile.
            const GridPos cell{7, 5};
            const ScreenPos centre = camera.apply(iso.tile_centre(cell.x, cell.y));
            const int px = int(std::lround(centre.x));
            const int py = int(std::lround(centre.y));
            camera.zoom_about(iso, c.to, c.keep);
            EXPECT_EQ(iso.zoom, c.to);
            const ScreenPos after = map_point(iso, camera, c.keep);
            EXPECT_NEAR(after.x, before.x, 1e-9 * (1 + std::abs(before.x)));
            EXPECT_NEAR(after.y, before.y, 1e-9 * (1 + std::abs(before.y)));

            // Zoomed about a tile's centre pixel, that tile is still the one under it.
            IsoCamera again = map_of(40, 24, rotation, c.from);
            Camera other(1280, 720);
            other.scroll = c.scroll;
            other.zoom_about(again, c.to, {double(px), double(py)});
            EXPECT_EQ(engine::pick_cell(again, other, px, py), cell);
        }
    }
}

TEST(CameraZoom, AZoomIsHeldToItsRangeAndANaNChangesNothing) {
    IsoCamera iso = map_of(12, 12);
    Camera camera(1280, 720);
    camera.zoom_about(iso, 100, {640, 360});
    EXPECT_EQ(iso.zoom, engine::MAX_ZOOM);
    camera.zoom_about(iso, 0.01, {640, 360});
    EXPECT_EQ(iso.zoom, engine::MIN_ZOOM);
    camera.zoom_about(iso, -3, {640, 360});
    EXPECT_EQ(iso.zoom, engine::MIN_ZOOM);
    const ScreenPos scroll = camera.scroll;
    camera.zoom_about(iso, std::nan(""), {1, 2});
    EXPECT_EQ(iso.zoom, engine::MIN_ZOOM);
    EXPECT_EQ(camera.scroll, scroll);
    camera.scroll = {640.1, 180.3};
    camera.zoom_about(iso, engine::MIN_ZOOM, {0.7, 0.9});
    EXPECT_EQ(camera.scroll, (ScreenPos{640.1, 180.3})) << "the same zoom moves nothing, not even a rounding";
}

// Bounds set_bounds() made are made anew at each zoom: scrolled as far as it goes each way, the
// view stays over the map's rectangle at that zoom (or centred on it where the map is smaller).
TEST(CameraZoom, BoundsMadeForTheMapHoldAtEveryZoom) {
    for (const double zoom : {0.25, 0.3, 0.5, 1.5, 2.0, 4.0}) {
        for (int rotation = 0; rotation < 4; ++rotation) {
            IsoCamera iso = map_of(60, 36, rotation);
            Camera camera(1280, 720);
            camera.set_bounds(iso);
            camera.zoom_about(iso, zoom, {300, 200});
            const PixelRect map = engine::map_rect(iso);
            ASSERT_TRUE(camera.bounds);
            EXPECT_EQ(*camera.bounds, map);
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << ", rotation " << rotation);
            for (const ScreenPos push : {ScreenPos{1e6, 0}, ScreenPos{-1e6, 0}, ScreenPos{0, 1e6}, ScreenPos{0, -1e6}}) {
                camera.scroll = push;
                camera.keep_in_bounds();
                const double left = map.left + camera.scroll.x;
                const double right = map.right + camera.scroll.x;
                const double top = map.top + camera.scroll.y;
                const double bottom = map.bottom + camera.scroll.y;
                if (map.right - map.left >= 1279) {
                    EXPECT_LE(left, 0);
                    EXPECT_GE(right, 1279);
                } else {
                    EXPECT_DOUBLE_EQ((left + right) / 2, 640);
                }
                if (map.bottom - map.top >= 719) {
                    EXPECT_LE(top, 0);
                    EXPECT_GE(bottom, 719);
                } else {
                    EXPECT_DOUBLE_EQ((top + bottom) / 2, 360);
                }
            }
        }
    }
    // Bounds a game set itself are its own: a zoom leaves them as they are.
    IsoCamera iso = map_of(60, 36);
    Camera camera(1280, 720);
    camera.set_bounds(iso);
    const PixelRect own{-5000, -5000, 5000, 5000};
    camera.bounds = own;
    camera.zoom_about(iso, 2, {0, 0});
    EXPECT_EQ(camera.bounds, own);
}

// A followed cell stays in its dead zone across zooms, and the bounds still hold.
TEST(CameraZoom, AFollowedCellStaysInItsDeadZone) {
    for (const BoundsShape shape : {BoundsShape::rectangle, BoundsShape::diamond}) {
        IsoCamera iso = map_of(60, 36);
        GridPos cell{30, 18};
        Camera camera(960, 540);
        camera.dead_zone_width = 200;
        camera.dead_zone_height = 100;
        camera.set_bounds(iso, shape);
        camera.follow(iso, cell);
        for (const double zoom : {2.0, 0.5, 4.0, 0.3, 1.0}) {
            for (const ScreenPos keep : {ScreenPos{0, 0}, ScreenPos{959, 539}}) {
                camera.zoom_about(iso, zoom, keep);
                const ScreenPos seen = camera.apply(iso.tile_centre(cell.x, cell.y));
                SCOPED_TRACE(testing::Message() << "zoom " << zoom);
                EXPECT_LE(std::abs(seen.x - 480), 100 + 1e-9);
                EXPECT_LE(std::abs(seen.y - 270), 50 + 1e-9);
            }
        }
    }
}

// Every cell's diamond in one colour, on a surface the size of the view.
class DiamondBounds : public testing::Test {
protected:
    void SetUp() override {
        engine::on_draw([](gfx::Surface& s, std::string_view, ScreenPos pos, const std::any&) {
            gfx::fill_polygon(s, TILE, engine::tile_diamond(pos, *engine::drawing_projection()));
            return true;
        });
    }
    // How many pixels of the view show no tile.
    int empty_pixels(const IsoCamera& iso, Camera& camera) {
        gfx::Surface surface = gfx::Surface::create(camera.width, camera.height);
        engine::IsoRenderer renderer(camera, const_cast<IsoCamera&>(iso));
        std::vector<engine::DrawItem> items;
        for (int x = 0; x < iso.map_width(); ++x)
            for (int y = 0; y < iso.map_height(); ++y) items.push_back({"tile", x, y, {}});
        renderer.render(surface, items);
        int empty = 0;
        for (int y = 0; y < surface.height(); ++y)
            for (int x = 0; x < surface.width(); ++x) empty += surface.pixel(x, y) != TILE;
        return empty;
    }

    static constexpr gfx::Color TILE{90, 160, 40};
    support::EmptyHookLists hooks;
};

// Pushed as far as it goes in eight directions, the view shows a tile under every pixel, and one
// more pixel that way would show the empty corner beside the diamond.
TEST_F(DiamondBounds, EveryPixelOfTheViewShowsATile) {
    struct Map {
        int width, height;
    };
    // Each map wide enough along both edges for the view at every zoom tried: at 0.3 the view's
    // corners span 18.75 cells along each edge.
    for (const Map map : {Map{32, 32}, Map{40, 24}, Map{20, 45}}) {
        for (const double zoom : {0.5, 0.3, 1.0, 1.5, 2.0}) {
            for (int rotation = 0; rotation < 4; ++rotation) {
                IsoCamera iso = map_of(map.width, map.height, rotation, zoom);
                Camera camera(160, 100);
                camera.set_bounds(iso, BoundsShape::diamond);
                EXPECT_FALSE(camera.bounds) << "no rectangle beside it";
                ASSERT_TRUE(camera.diamond_bounds);
                for (const ScreenPos push : {ScreenPos{1, 0}, ScreenPos{-1, 0}, ScreenPos{0, 1}, ScreenPos{0, -1},
                                             ScreenPos{1, 1}, ScreenPos{-1, 1}, ScreenPos{1, -1}, ScreenPos{-1, -1}}) {
                    SCOPED_TRACE(testing::Message() << map.width << " x " << map.height << ", zoom " << zoom
                                                    << ", rotation " << rotation << ", pushed (" << push.x << ", "
                                                    << push.y << ")");
                    camera.centre_on(iso, map.width / 2, map.height / 2);
                    camera.scroll.x += push.x * 1e5;
                    camera.scroll.y += push.y * 1e5;
                    camera.keep_in_bounds();
                    EXPECT_EQ(empty_pixels(iso, camera), 0);
                    camera.scroll.x += push.x * 2;
                    camera.scroll.y += push.y * 2;
                    EXPECT_GT(empty_pixels(iso, camera), 0) << "the view stopped short of the diamond's edge";
                }
            }
        }
    }
}

// A view too large for the diamond is centred on it, along the edges it cannot fit.
TEST_F(DiamondBounds, AViewLargerThanTheMapIsCentredOnIt) {
    for (int rotation = 0; rotation < 4; ++rotation) {
        IsoCamera iso{64, 32, 12, rotation};
        Camera camera(1280, 720);
        camera.scroll = {-400, 3000};
        camera.set_bounds(iso, BoundsShape::diamond);
        const engine::MapDiamond d = engine::map_diamond(iso);
        const ScreenPos middle = camera.apply({(d.left.x + d.right.x) / 2, (d.top.y + d.bottom.y) / 2});
        EXPECT_NEAR(middle.x, 640, 1e-9);
        EXPECT_NEAR(middle.y, 360, 1e-9);
    }
}

}  // namespace
