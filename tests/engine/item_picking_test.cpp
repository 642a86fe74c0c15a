// Picking by drawing, held against every pixel of rendered scenes: raised ground with its sides,
// buildings of several footprints, sprites with transparent parts standing between cells, in all
// four rotations and at three zooms. Every item is drawn in colours of its own, so each pixel
// says which item shows there; the pick must name that item, and the pick among the ground's
// tiles the tile that shows there when nothing else is drawn.
#include "tarvelune/engine/item_picking.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tarvelune/engine/ground_sides.hpp"
#include "tarvelune/engine/renderer.hpp"
#include "tarvelune/engine/tile_shape.hpp"
#include "tarvelune/graphics/draw.hpp"
#include "tarvelune/graphics/image.hpp"
#include "tarvelune/graphics/pointer.hpp"
#include "tarvelune/graphics/surface.hpp"
#include "tests/support/hook_lists.hpp"

namespace {

using engine::DrawItem;
using engine::IsoCamera;
using engine::ScreenPos;
using engine::WorldBox;
using gfx::Color;

constexpr Color BACKGROUND{0, 0, 0};
constexpr int MAP = 8;

// Colour k of item n: three a item (a top and two sides), all distinct and none the background.
Color colour_of(std::size_t n, int k = 0) {
    const auto v = std::uint32_t(3 * n + k + 1) * 2654435761u;
    return {std::uint8_t(v >> 24 | 1), std::uint8_t(v >> 16), std::uint8_t(v >> 8)};
}

struct Scene {
    std::vector<double> levels = std::vector<double>(MAP * MAP, 0.0);
    std::vector<WorldBox> boxes;
    std::vector<DrawItem> items;
    std::vector<std::unique_ptr<gfx::Image>> sprites;  // by item, for the sprites
    std::map<std::uint32_t, std::size_t> owner;        // colour to item

    Scene() { boxes.reserve(256); }

    double level(int x, int y) const {
        if (x < 0 || y < 0 || x >= MAP || y >= MAP) return 0;
        return levels[std::size_t(y) * MAP + x];
    }
    const WorldBox* keep(const WorldBox& box) {
        boxes.push_back(box);
        return &boxes.back();
    }
    void add(std::string kind, int x, int y, const WorldBox* box) {
        const std::size_t n = items.size();
        for (int k = 0; k < 3; ++k) {
            const Color c = colour_of(n, k);
            owner[std::uint32_t(c.r) << 16 | c.g << 8 | c.b] = n;
        }
        items.push_back({std::move(kind), x, y, n, box});
        sprites.emplace_back();
    }
    // A sprite of 20 × 40 pixels in the item's colour: a trunk, a crown, and holes the ground
    // shows through.
    void add_sprite(int x, int y, const WorldBox& box) {
        add("sprite", x, y, keep(box));
        const Color c = colour_of(items.size() - 1);
        std::vector<gfx::Rgba> pixels(20 * 40, gfx::Rgba{0, 0, 0, 0});
        for (int py = 0; py < 40; ++py)
            for (int px = 0; px < 20; ++px) {
                const int dx = px - 10, dy = py - 12;
                const bool crown = dx * dx + dy * dy < 81 && !((px + py) % 7 == 0);
                const bool trunk = py >= 20 && px >= 8 && px < 12;
                if (crown || trunk) pixels[std::size_t(py) * 20 + px] = {c.r, c.g, c.b, 255};
            }
        sprites.back() = std::make_unique<gfx::Image>(gfx::Image::from_pixels(20, 40, pixels));
    }

    std::optional<std::size_t> shown(Color c) const {
        if (c == BACKGROUND) return std::nullopt;
        const auto it = owner.find(std::uint32_t(c.r) << 16 | c.g << 8 | c.b);
        if (it == owner.end()) return items.size();  // a colour no item draws: a fault of its own
        return it->second;
    }
};

const Scene* _scene = nullptr;

std::string name(const std::optional<std::size_t>& item) {
    if (!item) return "nothing";
    std::ostringstream out;
    out << "item " << *item;
    if (_scene && *item < _scene->items.size())
        out << " (" << _scene->items[*item].kind << " of " << _scene->items[*item].gx << ", " << _scene->items[*item].gy << ")";
    return out.str();
}

bool draw(gfx::Surface& s, std::string_view kind, ScreenPos a, const std::any& data) {
    const IsoCamera& iso = *engine::drawing_projection();
    const std::size_t n = std::any_cast<std::size_t>(data);
    const DrawItem& item = _scene->items[n];
    const DrawItem* drawing = engine::drawing_item();
    EXPECT_TRUE(drawing && drawing->gx == item.gx && drawing->gy == item.gy && drawing->kind == kind)
        << "a hook is handed the item it draws";
    if (kind == "ground") {
        const double level = _scene->level(item.gx, item.gy);
        const ScreenPos top{a.x, a.y - level * iso.drawn_level_height()};
        gfx::fill_polygon(s, colour_of(n), engine::tile_diamond(top, iso));
        const auto drops = engine::side_drops(iso, item.gx, item.gy, [](int x, int y) { return _scene->level(x, y); });
        engine::draw_ground_sides(s, top, iso, drops, colour_of(n, 1), colour_of(n, 2));
        return true;
    }
    if (kind == "house") {
        const auto outline = engine::box_outline(a, *item.box, iso);
        gfx::fill_polygon(s, colour_of(n), outline);
        // Its roof's ridge, a line over it in another colour of its own.
        gfx::draw_polygon(s, colour_of(n, 1), std::array<ScreenPos, 2>{outline[0], outline[3]});
        return true;
    }
    if (kind == "sprite") {
        // Standing on the middle of its box's base.
        const ScreenPos feet{a.x, a.y + (item.box->w + item.box->h) / 2 * iso.drawn_tile_height() / 2};
        gfx::draw_sprite(s, *_scene->sprites[n], {{0, 0, 20, 40}, {10, 39}}, feet, iso.zoom);
        return true;
    }
    return false;  // the rest get the grey marker, which is drawn and picked too
}

Scene make_scene() {
    Scene scene;
    // A hill of two levels with a plateau, a step, a cliff of three to the flat ground.
    for (const auto& [x, y, level] : {std::tuple{2, 2, 2.0}, {3, 2, 2.0}, {2, 3, 2.0}, {3, 3, 3.0}, {4, 3, 1.0},
                                      {5, 5, 3.0}, {5, 6, 3.0}, {6, 5, 1.0}, {1, 5, 1.0}})
        scene.levels[std::size_t(y) * MAP + x] = level;
    for (int x = 0; x < MAP; ++x)
        for (int y = 0; y < MAP; ++y) {
            const double level = scene.level(x, y);
            scene.add("ground", x, y, level == 0 ? nullptr : scene.keep({.height = level}));
        }
    scene.add("house", 5, 1, scene.keep({.w = 2, .h = 2, .height = 2}));
    scene.add("house", 0, 6, scene.keep({.w = 3, .h = 1, .height = 1.5}));
    scene.add("house", 2, 2, scene.keep({.w = 1, .h = 1, .elevation = 2, .height = 1}));  // on the hill
    scene.add_sprite(4, 5, {.w = 0.5, .h = 0.5, .x = 0.3, .y = 0.2, .height = 1.5});      // before the cliff
    scene.add_sprite(1, 1, {.w = 0.5, .h = 0.5, .x = 0.6, .y = 0.7, .height = 1.5});
    scene.add_sprite(3, 3, {.w = 0.5, .h = 0.5, .x = 0.25, .y = 0.25, .elevation = 3, .height = 1.5});  // on the top
    scene.add_sprite(7, 4, {.w = 0.5, .h = 0.5, .x = 0.1, .y = 0.9, .height = 1.5});
    scene.add("post", 6, 7, nullptr);  // no hook: the renderer's grey marker
    scene.owner[200u << 16 | 200u << 8 | 200u] = scene.items.size() - 1;
    return scene;
}

class PickingByDrawing : public testing::Test {
protected:
    void SetUp() override { engine::on_draw(draw); }
    void TearDown() override { _scene = nullptr; }
    support::EmptyHookLists hooks;
};

TEST_F(PickingByDrawing, EveryPixelPicksTheItemDrawnOnTopInEveryRotationAtThreeZooms) {
    Scene scene = make_scene();
    _scene = &scene;
    constexpr int W = 260, H = 190;
    const auto is_ground = [](const DrawItem& item) { return item.kind == "ground"; };
    std::vector<DrawItem> ground;
    for (const DrawItem& item : scene.items)
        if (is_ground(item)) ground.push_back(item);
    long sprites_seen = 0, sides_seen = 0, houses_seen = 0;
    for (const double zoom : {1.0, 0.5, 1.5}) {
        for (int rotation = 0; rotation < 4; ++rotation) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << ", rotation " << rotation);
            IsoCamera iso{64, 32, MAP, rotation, 0, 0, zoom};
            engine::Camera camera(W, H);
            camera.centre_on(iso, 4, 4);
            camera.scroll.y += 20 * zoom;
            engine::IsoRenderer renderer(camera, iso);
            renderer.margin = {48, 96, 48, 48};
            gfx::Surface surface = gfx::Surface::create(W, H);
            renderer.render_frame(surface, BACKGROUND, scene.items);
            // The ground alone, as a game's tiles under what stands on them.
            engine::IsoRenderer ground_renderer(camera, iso);
            ground_renderer.margin = renderer.margin;
            gfx::Surface bare = gfx::Surface::create(W, H);
            ground_renderer.render_frame(bare, BACKGROUND, ground);
            int wrong = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const std::optional<std::size_t> shown = scene.shown(surface.pixel(x, y));
                    const std::optional<engine::Picked> picked = engine::pick_item(renderer, scene.items, x, y);
                    const std::optional<std::size_t> item = picked ? std::optional(picked->item) : std::nullopt;
                    if (shown && *shown < scene.items.size()) {
                        const std::string& kind = scene.items[*shown].kind;
                        sprites_seen += kind == "sprite";
                        houses_seen += kind == "house";
                        sides_seen += kind == "ground" && surface.pixel(x, y) != colour_of(*shown);
                    }
                    if (item != shown && ++wrong <= 5)
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") shows " << name(shown) << " but picks " << name(item);
                    if (picked) {
                        const DrawItem& it = scene.items[picked->item];
                        EXPECT_EQ(picked->cell, (engine::GridPos{it.gx, it.gy}));
                    }
                    // The ground's tile there, whatever stands on it.
                    const std::optional<std::size_t> under = scene.shown(bare.pixel(x, y));
                    const std::optional<engine::Picked> tile = engine::pick_item(renderer, scene.items, x, y, is_ground);
                    const std::optional<std::size_t> tile_item = tile ? std::optional(tile->item) : std::nullopt;
                    if (tile_item != under && ++wrong <= 5)
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") has the ground of " << name(under)
                                      << " but picks the ground of " << name(tile_item);
                }
            EXPECT_EQ(wrong, 0);
        }
    }
    EXPECT_GT(sprites_seen, 500) << "sprites are tried";
    EXPECT_GT(houses_seen, 2000) << "houses are tried";
    EXPECT_GT(sides_seen, 2000) << "the sides of raised ground are tried";
}

// A pointer that stays where it is over a view that scrolls picks what the view brings under it.
TEST_F(PickingByDrawing, AHoverFollowsAViewThatMovesUnderAStillPointer) {
    Scene scene = make_scene();
    _scene = &scene;
    gfx::set_pointer_query([] { return std::optional(gfx::PointerPosition{180, 120}); });
    IsoCamera iso{64, 32, MAP};
    engine::Camera camera(360, 250);
    camera.centre_on(iso, 4, 4);
    engine::IsoRenderer renderer(camera, iso);
    renderer.margin = {48, 96, 48, 48};
    gfx::Surface surface = gfx::Surface::create(360, 250);
    std::vector<std::size_t> hovered;
    for (int step = 0; step < 16; ++step) {
        camera.scroll.x += (step % 2 ? 37 : -11);
        camera.scroll.y -= 19;
        renderer.render_frame(surface, BACKGROUND, scene.items);
        const gfx::PointerPosition at = *gfx::pointer_position();
        const std::optional<engine::Picked> picked = engine::pick_item(renderer, scene.items, at.x, at.y);
        EXPECT_EQ(picked ? std::optional(picked->item) : std::nullopt, scene.shown(surface.pixel(at.x, at.y)));
        if (picked) hovered.push_back(picked->item);
    }
    gfx::set_pointer_query(nullptr);
    std::sort(hovered.begin(), hovered.end());
    EXPECT_GE(std::unique(hovered.begin(), hovered.end()) - hovered.begin(), 4) << "the hover moves on";
}

TEST_F(PickingByDrawing, NothingOutsideTheViewOrWhereNothingIsDrawn) {
    Scene scene = make_scene();
    _scene = &scene;
    IsoCamera iso{64, 32, MAP};
    engine::Camera camera(360, 250);
    engine::IsoRenderer renderer(camera, iso);
    for (const auto& [x, y] : {std::pair{-1, 10}, {10, -1}, {360, 10}, {10, 250}, {1 << 30, 5}})
        EXPECT_EQ(engine::pick_item(renderer, scene.items, x, y), std::nullopt) << x << ", " << y;
    EXPECT_EQ(engine::pick_item(renderer, {}, 100, 100), std::nullopt);
    camera.scroll = {-5000, -5000};
    EXPECT_EQ(engine::pick_item(renderer, scene.items, 100, 100), std::nullopt) << "the map far off the view";
}

}  // namespace
