/*
 * Draws the board's stone, cursor and beacon items through hooks that return false for a kind not
 * their own and true once they have drawn. A bool in the item's data picks the stone's shade or
 * the beacon's picture.
 */
#include "beacon_hooks.hpp"

#include <any>
#include <string_view>

#include <tarvelune/engine/renderer.hpp>
#include <tarvelune/engine/tile_shape.hpp>
#include <tarvelune/graphics/draw.hpp>

#include "beacon_assets.hpp"

namespace beacons {
namespace {

constexpr gfx::Color STONE_EDGE{78, 78, 90};
constexpr gfx::Color CURSOR{120, 200, 255};

bool draw_stone(gfx::Surface& surface, std::string_view kind, gfx::ScreenPos pos, const std::any& data) {
    if (kind != "stone") return false;
    const auto diamond = engine::tile_diamond(pos, TILE_W, TILE_H);
    gfx::fill_polygon(surface, std::any_cast<bool>(data) ? STONE_DARK : STONE_LIGHT, diamond);
    gfx::draw_polygon(surface, STONE_EDGE, diamond);
    return true;
}

// With 4 added to the top and 8 taken off the height, the outline spans 4 to 28 of the cell's 32
// pixels and stays centred.
bool draw_cursor(gfx::Surface& surface, std::string_view kind, gfx::ScreenPos pos, const std::any&) {
    if (kind != "cursor") return false;
    // A smaller diamond inside the cell's own, so the stone's edge still shows around it.
    gfx::draw_polygon(surface, CURSOR, engine::tile_diamond({pos.x, pos.y + 4}, TILE_W - 16, TILE_H - 8), 2);
    return true;
}

}  // namespace

void register_beacon_hooks(const gfx::Image& atlas) {
    engine::on_draw(draw_stone);
    engine::on_draw(draw_cursor);
    // The cast throws std::bad_any_cast unless data holds exactly a bool, hence BeaconScreen's
    // conversion of its vector<bool> element.
    engine::on_draw([&atlas](gfx::Surface& surface, std::string_view kind, gfx::ScreenPos pos, const std::any& data) {
        if (kind != "beacon") return false;
        gfx::draw_sprite(surface, atlas, std::any_cast<bool>(data) ? LIT : UNLIT, pos);
        return true;
    });
}

}  // namespace beacons
