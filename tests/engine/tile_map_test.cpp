// The tile map model, as a game uses it in code: cells set and read (growing layers at negative
// cells too), tiles found by global id across tilesets, atlas rectangles, animations by time,
// layers found by name in groups, properties.
#include "tarvelune/engine/tile_map.hpp"
#include "tarvelune/engine/sprite_animation.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

using engine::Cell;
using engine::CellRect;
using engine::TileLayer;

// Cells lie row by row, so (2, 1) in a rectangle 3 wide is cell 1 * 3 + 2 = 5 of the whole list
// and the third of row 1; all three ways of reading must agree.
TEST(TileLayer, FixedLayerHoldsItsRectangleOnly) {
    TileLayer layer(CellRect{0, 0, 3, 2});
    EXPECT_EQ(layer.cells().size(), 6u);
    layer.set_cell(2, 1, Cell{7, true, false, true});
    EXPECT_EQ(layer.cell(2, 1), (Cell{7, true, false, true}));
    EXPECT_EQ(layer.row(1)[2], (Cell{7, true, false, true}));
    EXPECT_EQ(layer.cells()[5], (Cell{7, true, false, true}));
    EXPECT_EQ(layer.cell(0, 0), Cell{});
    // Outside the rectangle a read gives the empty cell while a write throws. The extremes of int
    // are here because a range check that adds or subtracts could overflow on them.
    for (const auto& [x, y] : {std::pair{3, 0}, {-1, 0}, {0, 2}, {INT_MAX, INT_MAX}, {INT_MIN, 0}}) {
        EXPECT_EQ(layer.cell(x, y), Cell{}) << x << ", " << y;
        EXPECT_THROW(layer.set_cell(x, y, Cell{1}), std::out_of_range) << x << ", " << y;
    }
    EXPECT_TRUE(layer.row(2).empty());
    EXPECT_EQ(layer.bounds(), (CellRect{0, 0, 3, 2}));
}

// Blocks are 16 cells square and start at multiples of 16, rounded down for negative cells.
TEST(TileLayer, GrowingLayerWidensByWholeBlocksAndKeepsItsCells) {
    TileLayer layer(CellRect{}, true);
    EXPECT_TRUE(layer.bounds().empty());
    layer.set_cell(3, 4, Cell{1});
    EXPECT_EQ(layer.bounds(), (CellRect{0, 0, 16, 16}));
    // Column -1 lies in the block -16 to -1 and row -17 in the block -32 to -17. Joined with 0 to
    // 15 both ways, that makes 32 columns and 48 rows.
    layer.set_cell(-1, -17, Cell{2});
    EXPECT_EQ(layer.bounds(), (CellRect{-16, -32, 32, 48}));
    // Column 40 lies in the block 32 to 47, so the columns now run from -16 to 47, 64 in all; row
    // 5 was already covered.
    layer.set_cell(40, 5, Cell{3});
    EXPECT_EQ(layer.bounds(), (CellRect{-16, -32, 64, 48}));
    EXPECT_EQ(layer.cell(3, 4), Cell{1});
    EXPECT_EQ(layer.cell(-1, -17), Cell{2});
    EXPECT_EQ(layer.cell(40, 5), Cell{3});
    // Widening changes where each row starts in the list. Counting over all of it shows that no
    // cell was left behind twice and that the added ones are empty.
    std::size_t set = 0;
    for (const Cell c : layer.cells()) set += c.empty() ? 0 : 1;
    EXPECT_EQ(set, 3u);
    // At the far edges of int the block is cut to what int holds.
    TileLayer edge(CellRect{}, true);
    edge.set_cell(INT_MAX, INT_MIN, Cell{4});
    EXPECT_EQ(edge.cell(INT_MAX, INT_MIN), Cell{4});
    // INT_MAX - 15 and INT_MIN are both multiples of 16. The rectangle's x plus its width is
    // INT_MAX + 1, so code that works out its right edge needs a type wider than int.
    EXPECT_EQ(edge.bounds(), (CellRect{INT_MAX - 15, INT_MIN, 16, 16}));
}

TEST(TileLayer, RefusesMoreCellsThanItsLimitAndStaysAsItWas) {
    EXPECT_THROW(TileLayer(CellRect{0, 0, 1 << 13, 1 << 13}), std::length_error);
    // Only 4 cells, but the last two columns would lie past INT_MAX; that is refused with the same
    // exception as too large an area.
    EXPECT_THROW(TileLayer(CellRect{INT_MAX - 1, 0, 4, 1}), std::length_error);
    TileLayer layer(CellRect{}, true);
    layer.set_cell(0, 0, Cell{1});
    // Reaching this cell would take a rectangle of more than 2^40 cells. The refusal must come
    // before anything is changed, as the two checks after it show.
    EXPECT_THROW(layer.set_cell(1 << 20, 1 << 20, Cell{2}), std::length_error);
    EXPECT_EQ(layer.bounds(), (CellRect{0, 0, 16, 16}));
    EXPECT_EQ(layer.cell(0, 0), Cell{1});
}

// tmxrasterizer --advance-animations on a tile of frames 100 ms and 200 ms showed these frames.
TEST(Animation, FrameAtTimeIsTheEditorsFrame) {
    // One round lasts 300 ms, and a frame still shows at the very millisecond its time runs out:
    // 100 is frame 0, 101 is frame 1, 300 is frame 1, and 301 begins the next round. Times below
    // zero show the first frame.
    const std::vector<engine::TileFrame> frames = {{10, 100}, {11, 200}};
    const std::pair<std::int64_t, std::size_t> shown[] = {
        {-5, 0}, {0, 0}, {99, 0}, {100, 0}, {101, 1}, {300, 1}, {301, 0}, {400, 0}, {401, 1},
        {600, 1}, {601, 0}, {100000, 0}, {100001, 1}, {100101, 1}, {300000000000000150, 1},
    };
    for (const auto& [ms, index] : shown) EXPECT_EQ(engine::frame_at(frames, ms), index) << ms << " ms";
    // A frame of no duration, once reached, stays: 100 ms, 200 ms, 0 ms, 50 ms showed frames 0, 1, 2, 2...
    const std::vector<engine::TileFrame> stopping = {{0, 100}, {1, 200}, {2, 0}, {3, 50}};
    for (const auto& [ms, index] : {std::pair<std::int64_t, std::size_t>{300, 1}, {301, 2}, {350, 2}, {351, 2}, {100000, 2}})
        EXPECT_EQ(engine::frame_at(stopping, ms), index) << ms << " ms";
    // With no frames the result is still 0, which is no valid index then, so a caller must check
    // for an empty list before using it.
    EXPECT_EQ(engine::frame_at({}, 50), 0u);

    engine::TileData data;
    data.id = 4;
    EXPECT_EQ(data.tile_at(1000), 4u) << "a still tile is itself";
    data.animation = frames;
    // The answer is the frame's tile id, not its index: 150 ms falls in frame 1, which shows tile
    // 11.
    EXPECT_EQ(data.tile_at(150), 11u);
}

// The next change is exactly where frame_at() first gives another frame: for every time of a
// few rounds, of animations with long and short frames, one frame, a frame that stops them.
TEST(Animation, NextFrameChangeIsWhereTheFrameShownChanges) {
    const std::vector<std::vector<engine::TileFrame>> animations = {
        {{10, 100}, {11, 200}}, {{0, 1}, {1, 1}, {2, 3}}, {{0, 100}, {1, 200}, {2, 0}, {3, 50}},
        {{5, 0}, {6, 10}}, {{7, 40}}, {}};
    for (std::size_t a = 0; a < animations.size(); ++a) {
        const auto& frames = animations[a];
        for (std::int64_t ms = -3; ms < 1000; ++ms) {
            const std::optional<std::int64_t> next = engine::next_frame_change(frames, ms);
            const std::size_t now = engine::frame_at(frames, ms);
            // The frame stays until the change, and the change shows another.
            const std::int64_t until = next.value_or(ms + 1500);
            // The search stops at the announced time at the latest. A change announced too late
            // ends it early and fails the first check; one announced too soon fails the second.
            std::int64_t t = ms + 1;
            while (t < until && engine::frame_at(frames, t) == now) ++t;
            ASSERT_EQ(t, until) << "animation " << a << " at " << ms << " ms";
            if (next) {
                ASSERT_NE(engine::frame_at(frames, *next), now) << "animation " << a << " at " << ms << " ms";
            }
        }
    }
    // Far on, by whole rounds.
    EXPECT_EQ(engine::next_frame_change(animations[0], 300000000000000150), 300000000000000301);
}

// A game's sprite animation runs by the same rule.
TEST(Animation, SpriteAnimationsRunAsTileAnimations) {
    engine::SpriteAnimation walk;
    EXPECT_EQ(walk.at(50), gfx::Sprite{});
    EXPECT_EQ(walk.next_change(50), std::nullopt);
    for (int i = 0; i < 3; ++i) walk.frames.push_back({{{i * 16, 0, 16, 24}, {8, 20}}, 100 + 50 * i});
    const std::vector<engine::TileFrame> same = {{0, 100}, {1, 150}, {2, 200}};
    // A round is 450 ms, which shares no factor with 7, so each round is sampled at other offsets
    // than the one before.
    for (std::int64_t ms = 0; ms < 2000; ms += 7) {
        EXPECT_EQ(walk.at(ms), walk.frames[engine::frame_at(same, ms)].sprite) << ms;
        EXPECT_EQ(walk.next_change(ms), engine::next_frame_change(same, ms)) << ms;
    }
}

// Tile n has its corner at x = 1 + (n % 3) * 18 and y = 1 + (n / 3) * 10: the margin, then a tile
// and a gap per step.
engine::Tileset atlas(std::uint32_t first_gid, std::uint32_t count) {
    engine::Tileset t;
    t.first_gid = first_gid;
    t.tile_width = 16;
    t.tile_height = 8;
    t.margin = 1;
    t.spacing = 2;
    t.columns = 3;
    t.tile_count = count;
    const std::vector<gfx::Rgba> pixels(64 * 32, gfx::Rgba{1, 2, 3, 255});
    t.image = std::make_shared<const gfx::Image>(gfx::Image::from_pixels(64, 32, pixels));
    return t;
}

TEST(Tileset, AtlasTilesAreCutLeftToRightThenDown) {
    const engine::Tileset t = atlas(1, 5);
    const std::pair<std::uint32_t, gfx::Rect> rects[] = {
        {0, {1, 1, 16, 8}}, {2, {37, 1, 16, 8}}, {3, {1, 11, 16, 8}}, {4, {19, 11, 16, 8}}};
    for (const auto& [id, rect] : rects) {
        const auto image = t.tile_image(id);
        ASSERT_TRUE(image) << id;
        EXPECT_EQ(image->source, rect) << id;
        EXPECT_EQ(image->image, t.image.get());
    }
    // The image has room for a sixth tile, but the tile count of 5 ends the ids at 4.
    EXPECT_FALSE(t.tile_image(5));
    EXPECT_FALSE(t.has_tile(5));
}

TEST(Tileset, CollectionTilesAreTheirImagesAndOnlyThose) {
    engine::Tileset t;
    t.tile_width = 20;
    t.tile_height = 30;
    t.tiles.resize(2);
    t.tiles[0].id = 2;
    t.tiles[0].image = std::make_shared<const gfx::Image>(gfx::Image::from_pixels(5, 7, std::vector<gfx::Rgba>(35)));
    t.tiles[1].id = 9;  // data of its own, but no image
    EXPECT_TRUE(t.collection());
    EXPECT_TRUE(t.has_tile(2));
    EXPECT_FALSE(t.has_tile(9));
    EXPECT_FALSE(t.has_tile(0));
    EXPECT_EQ(t.tile_image(2)->source, (gfx::Rect{0, 0, 5, 7}));
    // Tiles are looked up by id, not by place in the list, and one without an image still has its
    // data found.
    EXPECT_EQ(t.tile(9), &t.tiles[1]);
    EXPECT_EQ(t.tile(3), nullptr);
}

TEST(TileMap, GlobalIdsFindTheirTilesetAndTile) {
    engine::TileMap map;
    map.tilesets.push_back(atlas(1, 4));
    map.tilesets.push_back(atlas(10, 3));
    // A TileRef names its tileset by address, so the pointers are taken only once both tilesets
    // are in the map.
    const engine::Tileset* first = &map.tilesets[0];
    const engine::Tileset* second = &map.tilesets[1];
    // The sets cover 1 to 4 and 10 to 12. Ids in the gap, past the end, or 0 belong to none; 12 is
    // tile 12 - 10 = 2 of the second.
    const std::pair<std::uint32_t, std::optional<engine::TileRef>> lookups[] = {
        {0, std::nullopt},          {1, engine::TileRef{first, 0}},  {4, engine::TileRef{first, 3}},
        {5, std::nullopt},          {9, std::nullopt},               {10, engine::TileRef{second, 0}},
        {12, engine::TileRef{second, 2}}, {13, std::nullopt}, {0xFFFFFFFFu, std::nullopt},
    };
    for (const auto& [gid, ref] : lookups) EXPECT_EQ(map.tile(gid), ref) << "gid " << gid;
}

TEST(TileMap, LayersAreFoundByNameGroupsIncluded) {
    engine::TileMap map;
    map.width = 4;
    map.height = 3;
    map.add_tile_layer("ground");
    engine::Layer group;
    group.name = "town";
    group.id = 7;
    engine::GroupLayer inner;
    engine::Layer roofs;
    roofs.name = "roofs";
    roofs.id = 8;
    roofs.content = engine::ObjectLayer{};
    // Layers are copied into their parent, so each is completed before it is added.
    inner.layers.push_back(roofs);
    group.content = inner;
    map.layers.push_back(group);
    engine::Layer& top = map.add_tile_layer("sky");
    EXPECT_EQ(top.id, 9) << "one more than any layer's, in groups too";
    EXPECT_EQ(top.tiles()->bounds(), (CellRect{0, 0, 4, 3}));

    ASSERT_NE(map.find_layer("roofs"), nullptr);
    EXPECT_NE(map.find_layer("roofs")->objects(), nullptr);
    EXPECT_EQ(map.find_layer("town"), &map.layers[1]);
    EXPECT_EQ(map.find_layer("cellar"), nullptr);
    map.find_layer("ground")->tiles()->set_cell(3, 2, Cell{1});
    EXPECT_EQ(map.layers[0].tiles()->cell(3, 2), Cell{1});
    EXPECT_EQ(map.cell_bounds(), (CellRect{0, 0, 4, 3}));
}

TEST(TileMap, InfiniteMapsSpanTheirLayersCells) {
    engine::TileMap map;
    map.infinite = true;
    EXPECT_TRUE(map.cell_bounds().empty());
    map.add_tile_layer("a").tiles()->set_cell(-20, 3, Cell{1});
    engine::Layer group;
    group.content = engine::GroupLayer{};
    map.layers.push_back(group);
    map.layers.back().group()->layers.push_back(engine::Layer{});
    map.layers.back().group()->layers.back().content = TileLayer(CellRect{}, true);
    map.layers.back().group()->layers.back().tiles()->set_cell(40, -1, Cell{2});
    EXPECT_TRUE(map.layers[0].tiles()->grows());
    // The first layer's block spans columns -32 to -17 and rows 0 to 15, the grouped one's columns
    // 32 to 47 and rows -16 to -1. The rectangle around both is 80 by 32.
    EXPECT_EQ(map.cell_bounds(), (CellRect{-32, -16, 80, 32}));
}

TEST(Properties, FirstOfANameIsFoundAndSetKeepsTheOrder) {
    engine::Properties p;
    p.add({"speed", std::int64_t{3}, "Speed"});
    p.add({"name", std::string("Ada"), ""});
    p.add({"speed", 2.5, ""});
    EXPECT_EQ(*p.get<std::int64_t>("speed"), 3);
    // Only the first property of the name is considered: its value is an integer, so the later 2.5
    // is not found.
    EXPECT_EQ(p.get<double>("speed"), nullptr);
    // Setting replaces the first match in place, its type included, and clears its custom type.
    // The second "speed" stays, which is why adding "colour" makes four.
    p.set("speed", true);
    EXPECT_EQ(*p.get<bool>("speed"), true);
    EXPECT_EQ(p.find("speed")->custom_type, "");
    p.set("colour", gfx::Rgba{1, 2, 3, 4});
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(std::prev(p.end())->name, "colour");
    EXPECT_EQ(p.begin()->name, "speed");
}

}  // namespace
