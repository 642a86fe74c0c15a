#include "beacon_hooks.hpp"

#include <tarvelune/engine/renderer.hpp>
#include <tarvelune/engine/tile_shape.hpp>
#include <tarvelune/graphics/draw.hpp>

namespace beacons {
namespace {

constexpr gfx::Color STONE{120, 120, 130};
constexpr gfx::Color STONE_EDGE{60, 60, 70};
constexpr gfx::Color POST{70, 45, 30};
constexpr gfx::Color FLAME{255, 150, 20};
constexpr gfx::Color CURSOR{120, 200, 255};

}  // namespace

bool draw_stone(gfx::Surface& surface, std::string_view kind, gfx::ScreenPos pos, const std::any&) {
    if (kind != "stone") return false;
    const auto diamond = engine::tile_diamond(pos, TILE_W, TILE_H);
    gfx::fill_polygon(surface, STONE, diamond);
    gfx::draw_polygon(surface, STONE_EDGE, diamond);
    return true;
}

bool draw_beacon(gfx::Surface& surface, std::string_view kind, gfx::ScreenPos pos, const std::any&) {
    if (kind != "beacon") return false;
    const auto x = gfx::whole_pixel(pos.x);
    const auto y = gfx::whole_pixel(pos.y + TILE_H / 2.0);
    if (!x || !y) return true;
    gfx::fill_rect(surface, POST, *x - 2, *y - 16, 4, 16);
    gfx::fill_circle(surface, FLAME, *x, *y - 20, 6);
    return true;
}

bool draw_cursor(gfx::Surface& surface, std::string_view kind, gfx::ScreenPos pos, const std::any&) {
    if (kind != "cursor") return false;
    // A smaller diamond inside the cell's own, so the stone's edge still shows around it.
    gfx::draw_polygon(surface, CURSOR, engine::tile_diamond({pos.x, pos.y + 3}, TILE_W - 12, TILE_H - 6));
    return true;
}

void register_beacon_hooks() {
    engine::on_draw(draw_stone);
    engine::on_draw(draw_beacon);
    engine::on_draw(draw_cursor);
}

}  // namespace beacons
