// Picking against the renderer's own pixels in every rotation, round trips over a large grid at
// any scroll, and the screen directions a cursor steps in.
#include "tarvelune/engine/picking.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tarvelune/engine/renderer.hpp"
#include "tarvelune/engine/tile_shape.hpp"
#include "tarvelune/graphics/draw.hpp"
#include "tarvelune/graphics/surface.hpp"
#include "tests/support/hook_lists.hpp"

namespace {

using engine::Camera;
using engine::GridPos;
using engine::IsoCamera;
using engine::ScreenDirection;
using engine::ScreenPos;
using gfx::Color;

constexpr Color BACKGROUND{0, 0, 0};

// Each cell's tile in its own colour: the cell's number, from 1, in 24 bits.
constexpr int COLUMN = 4096;  // cells numbered x * COLUMN + y + 1

Color cell_colour(int x, int y) {
    const int n = x * COLUMN + y + 1;
    return {static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
}

std::optional<GridPos> cell_of(Color c) {
    if (c == BACKGROUND) return std::nullopt;
    const int n = (c.r << 16 | c.g << 8 | c.b) - 1;
    return GridPos{n / COLUMN, n % COLUMN};
}

std::string show(const std::optional<GridPos>& cell) {
    if (!cell) return "none";
    std::ostringstream out;
    out << "(" << cell->x << ", " << cell->y << ")";
    return out.str();
}

struct View {
    std::string title;
    int tile_width, tile_height, grid_size;
    int grid_width, grid_height;  // fewer than 4096 a side, for the colours
    ScreenPos scroll;
    int surface_width, surface_height;
};

// Whole and fractional scrolls (dyadic ones land corners exactly on pixel centres or halfway,
// others leave the filler its floating-point crossings), odd tiles whose halves are half pixels,
// grids that are not square or not grid_size a side, and maps running off every side of the
// surface into negative coordinates.
const View VIEWS[] = {
    {"the farm", 64, 32, 12, 12, 12, {640, 180}, 1280, 720},
    {"half-pixel scroll", 64, 32, 12, 12, 12, {200.5, 30.5}, 480, 420},
    {"odd tiles, quarter-pixel scroll", 63, 31, 12, 12, 12, {300.25, 40.75}, 720, 420},
    {"a grid larger than its turn, tenths", 30, 14, 7, 9, 5, {150.1, 20.3}, 330, 170},
    {"tiny tiles off every side, negative scroll", 8, 4, 60, 60, 60, {-3.75, -20.5}, 200, 150},
    {"tiles of 2 x 1", 2, 1, 90, 90, 90, {100, 10}, 200, 100},
    {"tall tiles, a wide grid", 20, 24, 30, 40, 12, {260.6, -77.9}, 400, 420},
    // Two tiles whose shared edge ends on the surface, its top end far above it: where the edge
    // crosses row 62, a crossing worked in doubles rounds to the wrong pixel. The filler walks
    // such edges in integers, and so must picking.
    {"giant tiles", 2 * 162006153, 2 * 81003076, 2, 2, 1, {100, 63 - 2 * 81003076}, 200, 120},
    // Far from the origin: deep inside a large grid, and at its far corner.
    {"deep in a large grid, tenths", 16, 8, 1024, 1024, 1024, {-640.3, -7500.7}, 320, 200},
    {"the far corner of a large grid", 64, 32, 1024, 1024, 1024, {160.5, -32700.25}, 320, 200},
};

// The cells whose tiles can reach the surface, in the order a game lists its ground: x by x,
// then y by y. The others would draw nothing on it.
std::vector<engine::DrawItem> tiles_near(const IsoCamera& iso, const Camera& camera, int grid_width,
                                         int grid_height, const gfx::Surface& surface) {
    std::vector<engine::DrawItem> items;
    for (int x = 0; x < grid_width; ++x) {
        for (int y = 0; y < grid_height; ++y) {
            const ScreenPos top = camera.apply(iso.to_screen(x, y));
            if (top.x + iso.tile_width / 2.0 >= -1 && top.x - iso.tile_width / 2.0 <= surface.width() + 1 &&
                top.y + iso.tile_height >= -1 && top.y <= surface.height() + 1)
                items.push_back({"tile", x, y, cell_colour(x, y)});
        }
    }
    return items;
}

// The probe: fills each cell's diamond, as a tile hook does, in the colour its item carries.
class Picking : public testing::Test {
protected:
    void SetUp() override {
        engine::on_draw([this](gfx::Surface& s, std::string_view kind, ScreenPos pos, const std::any& data) {
            if (kind != "tile") return false;
            gfx::fill_polygon(s, std::any_cast<Color>(data), engine::tile_diamond(pos, iso));
            return true;
        });
    }

    support::EmptyHookLists hooks;
    IsoCamera iso{64, 32};
};

TEST_F(Picking, EveryPixelPicksTheTileDrawnThereInEveryRotation) {
    long tiled_somewhere = 0;
    long background_somewhere = 0;
    for (const View& view : VIEWS) {
        iso = {view.tile_width, view.tile_height, view.grid_size};
        Camera camera(view.surface_width, view.surface_height);
        camera.scroll = view.scroll;
        engine::IsoRenderer renderer(camera, iso);
        gfx::Surface surface = gfx::Surface::create(view.surface_width, view.surface_height);
        for (int rotation = 0; rotation < 4; ++rotation) {
            SCOPED_TRACE(view.title + ", rotation " + std::to_string(rotation));
            iso.rotation = rotation;
            gfx::fill(surface, BACKGROUND);
            renderer.render(surface, tiles_near(iso, camera, view.grid_width, view.grid_height, surface));
            int wrong = 0;
            int tiled = 0;
            for (int y = 0; y < surface.height(); ++y) {
                for (int x = 0; x < surface.width(); ++x) {
                    const std::optional<GridPos> drawn = cell_of(surface.pixel(x, y));
                    const std::optional<GridPos> picked =
                        engine::pick_cell(iso, camera, view.grid_width, view.grid_height, x, y);
                    tiled += drawn.has_value();
                    if (picked != drawn && ++wrong <= 5)
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") shows " << show(drawn)
                                      << " but picks " << show(picked);
                }
            }
            EXPECT_EQ(wrong, 0);
            EXPECT_GT(tiled, 0) << "the map is on the surface";
            tiled_somewhere += tiled;
            background_somewhere += surface.width() * surface.height() - tiled;
        }
    }
    EXPECT_GT(tiled_somewhere, 0);
    EXPECT_GT(background_somewhere, 0) << "pixels off the map are tried too";
}

// At every zoom from a quarter to four times, on rectangular maps, in every rotation: every pixel
// of the tiles a hook draws by the projection (tile_diamond at the drawn size) picks its cell,
// and every other pixel picks none. The scrolls are whole, halves and arbitrary fractions.
TEST_F(Picking, EveryPixelPicksTheTileDrawnThereAtEveryZoom) {
    hooks.clear();
    engine::on_draw([](gfx::Surface& s, std::string_view kind, ScreenPos pos, const std::any& data) {
        if (kind != "tile") return false;
        gfx::fill_polygon(s, std::any_cast<Color>(data), engine::tile_diamond(pos, *engine::drawing_projection()));
        return true;
    });
    struct Map {
        std::string title;
        int tile_width, tile_height, width, height;
        ScreenPos fraction;  // of a pixel, added to a scroll that puts the map's middle in view
    };
    const Map maps[] = {
        {"the farm's tiles, 9 x 5", 64, 32, 9, 5, {0, 0}},
        {"odd tiles, 3 x 11, halves", 63, 31, 3, 11, {0.5, 0.5}},
        {"30 x 14 tiles, 17 x 6, fractions", 30, 14, 17, 6, {0.37, 0.61}},
    };
    constexpr int SURFACE_W = 360;
    constexpr int SURFACE_H = 240;
    gfx::Surface surface = gfx::Surface::create(SURFACE_W, SURFACE_H);
    for (const Map& map : maps) {
        for (const double zoom : {0.25, 0.3, 0.5, 1.0, 1.5, 2.0, 4.0}) {
            for (int rotation = 0; rotation < 4; ++rotation) {
                SCOPED_TRACE(testing::Message() << map.title << ", zoom " << zoom << ", rotation " << rotation);
                iso = {map.tile_width, map.tile_height, 12, rotation, map.width, map.height, zoom};
                Camera camera(SURFACE_W, SURFACE_H);
                // A cell a little off the middle in view, so that at a large zoom the map's edge
                // crosses the surface too.
                camera.centre_on(iso, map.width / 3, map.height / 3);
                camera.scroll = {std::floor(camera.scroll.x) + map.fraction.x, std::floor(camera.scroll.y) + map.fraction.y};
                engine::IsoRenderer renderer(camera, iso);
                gfx::fill(surface, BACKGROUND);
                std::vector<engine::DrawItem> items;
                for (int x = 0; x < map.width; ++x)
                    for (int y = 0; y < map.height; ++y) items.push_back({"tile", x, y, cell_colour(x, y)});
                renderer.render(surface, items);
                int wrong = 0;
                int tiled = 0;
                for (int y = 0; y < SURFACE_H; ++y) {
                    for (int x = 0; x < SURFACE_W; ++x) {
                        const std::optional<GridPos> drawn = cell_of(surface.pixel(x, y));
                        const std::optional<GridPos> picked = engine::pick_cell(iso, camera, x, y);
                        tiled += drawn.has_value();
                        if (picked != drawn && ++wrong <= 5)
                            ADD_FAILURE() << "pixel (" << x << ", " << y << ") shows " << show(drawn) << " but picks "
                                          << show(picked);
                    }
                }
                EXPECT_EQ(wrong, 0);
                EXPECT_GT(tiled, 0);
                EXPECT_LT(tiled, SURFACE_W * SURFACE_H) << "pixels off the map are tried too";
            }
        }
    }
}

// The box of cells to draw for a part of the window holds every cell whose tile shows there (or
// within the margin of it), and not much more, at zooms, rotations and scrolls that put the view
// over the map's middle, its corners and off it.
TEST_F(Picking, CellsInViewHoldEveryTileTheViewShows) {
    constexpr int MAP_W = 60;
    constexpr int MAP_H = 40;
    const gfx::Rect view{100, 80, 200, 120};
    gfx::Surface surface = gfx::Surface::create(400, 280);
    int boxes = 0;
    for (const double zoom : {0.25, 0.3, 1.0, 2.5}) {
        for (int rotation = 0; rotation < 4; ++rotation) {
            iso = {64, 32, 12, rotation, MAP_W, MAP_H, zoom};
            std::vector<engine::DrawItem> items;
            for (int x = 0; x < MAP_W; ++x)
                for (int y = 0; y < MAP_H; ++y) items.push_back({"tile", x, y, cell_colour(x, y)});
            for (const GridPos centre : {GridPos{30, 20}, GridPos{0, 0}, GridPos{59, 0}, GridPos{59, 39}, GridPos{-40, 90}}) {
                for (const int margin : {0, 12}) {
                    SCOPED_TRACE(testing::Message() << "zoom " << zoom << ", rotation " << rotation << ", centred on ("
                                                    << centre.x << ", " << centre.y << "), margin " << margin);
                    Camera camera(400, 280);
                    camera.centre_on(iso, centre.x, centre.y);
                    camera.scroll.x += 0.3;
                    engine::IsoRenderer renderer(camera, iso);
                    gfx::fill(surface, BACKGROUND);
                    renderer.render(surface, items);
                    std::vector<GridPos> seen;
                    for (int y = view.y - margin; y < view.y + view.h + margin; ++y)
                        for (int x = view.x - margin; x < view.x + view.w + margin; ++x)
                            if (const auto cell = cell_of(surface.pixel(x, y))) seen.push_back(*cell);
                    const std::optional<engine::CellBox> box = engine::cells_in_view(iso, camera, view, margin);
                    if (seen.empty()) {
                        EXPECT_FALSE(box && (box->x1 - box->x0 + 1) * (box->y1 - box->y0 + 1) > 64);
                        continue;
                    }
                    ASSERT_TRUE(box);
                    ++boxes;
                    for (const GridPos c : seen)
                        ASSERT_TRUE(c.x >= box->x0 && c.x <= box->x1 && c.y >= box->y0 && c.y <= box->y1)
                            << show(c) << " shows but is not in the box";
                    std::sort(seen.begin(), seen.end(), [](GridPos a, GridPos b) { return std::pair(a.x, a.y) < std::pair(b.x, b.y); });
                    const auto shown = std::unique(seen.begin(), seen.end()) - seen.begin();
                    const int w = box->x1 - box->x0 + 1;
                    const int h = box->y1 - box->y0 + 1;
                    EXPECT_LE(w * h, 2 * shown + 2 * (w + h) + 8) << "a box much larger than what shows";
                }
            }
        }
    }
    EXPECT_GT(boxes, 40);
    Camera camera(400, 280);
    EXPECT_EQ(engine::cells_in_view(iso, camera, {}, 0), std::nullopt) << "an empty view";
    camera.scroll = {std::nan(""), 0};
    EXPECT_EQ(engine::cells_in_view(iso, camera, view, 0), std::nullopt) << "a scroll that is not a number";
}

// Named pixels of the farm at its starting scroll, where the rule matters: corners and edges
// shared by up to four tiles go to the deepest, and one pixel past the map is none.
TEST(PickCell, SharedCornersAndEdgesGoToTheTileDrawnLast) {
    struct Case {
        int rotation;
        int x, y;
        std::optional<GridPos> cell;
    };
    const Case cases[] = {
        {0, 640, 180, GridPos{0, 0}},   // the map's top corner
        {0, 640, 181, GridPos{0, 0}},
        {0, 639, 180, std::nullopt},
        {0, 641, 180, std::nullopt},
        {0, 672, 196, GridPos{1, 0}},   // right corner of (0, 0), top of (1, 0)
        {0, 640, 212, GridPos{1, 1}},   // bottom corner of (0, 0), where four tiles meet
        {0, 656, 188, GridPos{0, 0}},   // on an edge of (0, 0) at the map's border
        {0, 656, 204, GridPos{1, 0}},   // on the edge (0, 0) shares with (1, 0)
        {0, 624, 204, GridPos{0, 1}},   // on the edge (0, 0) shares with (0, 1)
        {0, 1024, 372, GridPos{11, 0}}, // the map's right corner
        {0, 1025, 372, std::nullopt},
        {0, 640, 564, GridPos{11, 11}}, // the map's bottom corner
        {0, 640, 565, std::nullopt},
        {1, 640, 180, GridPos{11, 0}},  // the top corner turns to (11, 0)
        {1, 672, 196, GridPos{11, 1}},
        {2, 640, 180, GridPos{11, 11}},
        {2, 640, 212, GridPos{10, 10}},
        {3, 640, 180, GridPos{0, 11}},
        {3, 608, 196, GridPos{1, 11}},
    };
    const Camera camera(1280, 720);
    for (const Case& c : cases) {
        IsoCamera iso{64, 32};
        iso.rotation = c.rotation;
        EXPECT_EQ(engine::pick_cell(iso, camera, 12, 12, c.x, c.y), c.cell)
            << "rotation " << c.rotation << ", pixel (" << c.x << ", " << c.y << ")";
    }
}

// Every cell of a 1024 x 1024 grid, from its tile centre to the nearest pixel and back, at
// scrolls that are negative, fractional and far from the origin.
TEST(PickCell, RoundTripsOverALargeGridAtAnyScroll) {
    constexpr int SIZE = 1024;
    struct Case {
        int tile_width, tile_height;
        ScreenPos scroll;
    };
    const Case cases[] = {
        {64, 32, {-12345.75, 678.5}},
        {63, 31, {0.1, -0.3}},
        {64, 32, {1.5e9 + 0.37, -1.2e9 - 0.81}},
    };
    for (const Case& c : cases) {
        for (int rotation = 0; rotation < 4; ++rotation) {
            IsoCamera iso{c.tile_width, c.tile_height, SIZE, rotation};
            Camera camera(1280, 720);
            camera.scroll = c.scroll;
            int wrong = 0;
            for (int x = 0; x < SIZE; ++x) {
                for (int y = 0; y < SIZE; ++y) {
                    const ScreenPos centre = camera.apply(iso.tile_centre(x, y));
                    const auto px = static_cast<int>(std::lround(centre.x));
                    const auto py = static_cast<int>(std::lround(centre.y));
                    const std::optional<GridPos> picked = engine::pick_cell(iso, camera, SIZE, SIZE, px, py);
                    if (picked != GridPos{x, y} && ++wrong <= 5)
                        ADD_FAILURE() << "rotation " << rotation << ", scroll (" << c.scroll.x << ", "
                                      << c.scroll.y << "): (" << x << ", " << y << ") comes back as "
                                      << show(picked);
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST(PickCell, NothingToPickWithoutCellsOrTiles) {
    struct Case {
        std::string title;
        int tile_width, tile_height, grid_width, grid_height;
        ScreenPos scroll;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"no columns", 64, 32, 0, 12, {640, 180}},
        {"no rows", 64, 32, 12, -1, {640, 180}},
        {"tiles of no width", 0, 32, 12, 12, {640, 180}},
        {"tiles of negative height", 64, -32, 12, 12, {640, 180}},
        {"a scroll that is not a number", 64, 32, 12, 12, {nan, 180}},
        {"a scroll at infinity", 64, 32, 12, 12, {640, INFINITY}},
        {"a scroll beyond any grid", 64, 32, 12, 12, {1e300, -1e300}},
    };
    for (const Case& c : cases) {
        const IsoCamera iso{c.tile_width, c.tile_height};
        Camera camera(1280, 720);
        camera.scroll = c.scroll;
        for (const auto& [x, y] : {std::pair{640, 190}, std::pair{0, 0}, std::pair{INT_MIN, INT_MAX}})
            EXPECT_EQ(engine::pick_cell(iso, camera, c.grid_width, c.grid_height, x, y), std::nullopt) << c.title;
    }
}

TEST(IsoCamera, UnrotatingUndoesEveryTurn) {
    for (const int grid_size : {12, 1, 7}) {
        for (int rotation = 0; rotation < 4; ++rotation) {
            IsoCamera iso{64, 32, grid_size, rotation};
            for (int x = -3; x < 15; ++x) {
                for (int y = -3; y < 15; ++y) {
                    const GridPos r = iso.get_rotated_coords(x, y);
                    EXPECT_EQ(iso.get_unrotated_coords(r.x, r.y), (GridPos{x, y}))
                        << "grid " << grid_size << ", rotation " << rotation;
                }
            }
        }
    }
}

// Whatever the orientation, a step in a screen direction moves the anchor that way by a tile.
TEST(IsoCamera, GridStepsMoveAlongTheirScreenDirection) {
    struct Case {
        ScreenDirection direction;
        ScreenPos moves;  // for 64 x 32 tiles
    };
    const Case cases[] = {
        {ScreenDirection::up, {0, -32}},        {ScreenDirection::down, {0, 32}},
        {ScreenDirection::left, {-64, 0}},      {ScreenDirection::right, {64, 0}},
        {ScreenDirection::up_left, {-32, -16}}, {ScreenDirection::up_right, {32, -16}},
        {ScreenDirection::down_left, {-32, 16}}, {ScreenDirection::down_right, {32, 16}},
    };
    for (int rotation = 0; rotation < 4; ++rotation) {
        IsoCamera iso{64, 32, 12, rotation};
        for (const Case& c : cases) {
            const GridPos step = iso.grid_step(c.direction);
            for (const GridPos from : {GridPos{5, 5}, GridPos{0, 11}, GridPos{-4, 20}}) {
                const ScreenPos a = iso.to_screen(from.x, from.y);
                const ScreenPos b = iso.to_screen(from.x + step.x, from.y + step.y);
                EXPECT_EQ((ScreenPos{b.x - a.x, b.y - a.y}), c.moves)
                    << "rotation " << rotation << ", direction " << static_cast<int>(c.direction);
            }
        }
    }
    // The farm unturned: screen up is one step back on both axes.
    EXPECT_EQ(IsoCamera({64, 32}).grid_step(ScreenDirection::up), (GridPos{-1, -1}));
}

// The rectangle holds every pixel of the tiles drawn and, where the map's corners fall on pixel
// centres, is exactly their bounding box.
TEST_F(Picking, MapRectBoundsTheTilesDrawn) {
    struct Case {
        int tile_width, tile_height, grid_size, grid_width, grid_height;
        ScreenPos scroll;
        bool corners_on_pixels;
        double zoom = 1.0;
        int map_width = 0, map_height = 0;  // the map the grid is turned on; grid_size a side if 0
    };
    const Case cases[] = {
        {64, 32, 12, 12, 12, {640, 180}, true},
        {30, 14, 7, 9, 5, {200, 100}, true},
        {30, 14, 7, 9, 5, {200.5, 100.25}, false},
        {63, 31, 12, 3, 10, {500.3, 60.6}, false},
        // A rectangular map turned as itself, at zooms that keep its corners on pixels and not.
        {64, 32, 12, 9, 5, {640, 180}, true, 1.0, 9, 5},
        {64, 32, 12, 9, 5, {640, 180}, true, 2.0, 9, 5},
        {64, 32, 12, 9, 5, {640, 180}, true, 0.5, 9, 5},
        {64, 32, 12, 9, 5, {640.5, 180.25}, false, 0.3, 9, 5},
        {30, 14, 12, 4, 13, {640.1, 100.7}, false, 1.5, 4, 13},
    };
    for (const Case& c : cases) {
        for (int rotation = 0; rotation < 4; ++rotation) {
            iso = {c.tile_width, c.tile_height, c.grid_size, rotation, c.map_width, c.map_height, c.zoom};
            Camera camera(1280, 720);
            camera.scroll = c.scroll;
            engine::IsoRenderer renderer(camera, iso);
            gfx::Surface surface = gfx::Surface::create(1280, 720);
            std::vector<engine::DrawItem> items;
            for (int x = 0; x < c.grid_width; ++x)
                for (int y = 0; y < c.grid_height; ++y) items.push_back({"tile", x, y, cell_colour(x, y)});
            renderer.render(surface, items);
            int left = surface.width(), right = -1, top = surface.height(), bottom = -1;
            for (int y = 0; y < surface.height(); ++y)
                for (int x = 0; x < surface.width(); ++x)
                    if (surface.pixel(x, y) != BACKGROUND) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
            const engine::PixelRect rect = engine::map_rect(iso, c.grid_width, c.grid_height);
            SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << ", " << c.grid_width << " x " << c.grid_height << ", scroll ("
                                            << c.scroll.x << ", " << c.scroll.y << "), rotation " << rotation);
            // Drawn at the scroll rounded to whole pixels, as every anchor is.
            const ScreenPos drawn = camera.drawn_scroll();
            const double far_left = std::ceil(rect.left + drawn.x);
            const double far_right = std::floor(rect.right + drawn.x);
            const double far_top = std::ceil(rect.top + drawn.y);
            const double far_bottom = std::floor(rect.bottom + drawn.y);
            if (c.corners_on_pixels) {
                EXPECT_EQ(left, far_left);
                EXPECT_EQ(right, far_right);
                EXPECT_EQ(top, far_top);
                EXPECT_EQ(bottom, far_bottom);
            } else {
                EXPECT_GE(left, far_left);
                EXPECT_LE(right, far_right);
                EXPECT_GE(top, far_top);
                EXPECT_LE(bottom, far_bottom);
                // Short of a corner by less than a tile's slope over one row.
                EXPECT_LE(left - far_left + far_right - right, 2.0 * c.tile_width / c.tile_height + 2);
            }
            // The diamond's corners are the rectangle's sides' middles.
            const engine::MapDiamond diamond = engine::map_diamond(iso, c.grid_width, c.grid_height);
            EXPECT_EQ(diamond.top.y, rect.top);
            EXPECT_EQ(diamond.bottom.y, rect.bottom);
            EXPECT_EQ(diamond.left.x, rect.left);
            EXPECT_EQ(diamond.right.x, rect.right);
            if (c.corners_on_pixels) {
                // Each corner is a pixel of the tiles, and the next pixel outward is not.
                const auto tile_at = [&](ScreenPos p, int dx, int dy) {
                    return surface.pixel(int(p.x + c.scroll.x) + dx, int(p.y + c.scroll.y) + dy) != BACKGROUND;
                };
                EXPECT_TRUE(tile_at(diamond.top, 0, 0) && !tile_at(diamond.top, 0, -1));
                EXPECT_TRUE(tile_at(diamond.right, 0, 0) && !tile_at(diamond.right, 1, 0));
                EXPECT_TRUE(tile_at(diamond.bottom, 0, 0) && !tile_at(diamond.bottom, 0, 1));
                EXPECT_TRUE(tile_at(diamond.left, 0, 0) && !tile_at(diamond.left, -1, 0));
            }
        }
    }
    // The farm's outline is the same in every orientation.
    for (int rotation = 0; rotation < 4; ++rotation)
        EXPECT_EQ(engine::map_rect(IsoCamera{64, 32, 12, rotation}, 12, 12), (engine::PixelRect{-384, 0, 384, 384}));
    EXPECT_EQ(engine::map_rect(IsoCamera{64, 32}, 0, 5), engine::PixelRect{});
}

}  // namespace
