#include "app/draw_hooks.hpp"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <optional>

#include "app/main.hpp"
#include "tarvelune/engine/tile_shape.hpp"
#include "tarvelune/graphics/draw.hpp"

namespace app {
namespace {

constexpr gfx::Color OUTLINE_COLOR{20, 20, 20};
constexpr gfx::Color PLANT_COLOR{0, 200, 80};
constexpr gfx::Color PLAYER_COLOR{255, 50, 50};
constexpr int PLAYER_RADIUS = 10;

// The eco value is an int of any size (the score is cut, not bounded); a channel takes 0..255,
// and the ground never goes darker than 50.
std::uint8_t tile_red(const std::any& data) {
    const int* eco = std::any_cast<int>(&data);
    return static_cast<std::uint8_t>(eco ? std::clamp(*eco, 50, 255) : 50);
}

}  // namespace

bool draw_tile(gfx::Surface& surface, std::string_view kind, gfx::ScreenPos pos,
               const std::any& data) {
    if (kind != "tile") return false;
    const auto diamond = engine::tile_diamond(pos, TILE_W, TILE_H);
    // Fill first: the outline drawn over it is what marks the grid lines.
    gfx::fill_polygon(surface, {tile_red(data), 100, 50}, diamond);
    gfx::draw_polygon(surface, OUTLINE_COLOR, diamond, 1);
    return true;
}

bool draw_plante(gfx::Surface& surface, std::string_view kind, gfx::ScreenPos pos,
                 const std::any& /*data*/) {
    if (kind != "plante") return false;
    const auto x = gfx::whole_pixel(pos.x);
    const auto y = gfx::whole_pixel(pos.y);
    if (x && y) gfx::fill_rect(surface, PLANT_COLOR, *x - 5, *y - 20, 10, 20);
    return true;
}

bool draw_player(gfx::Surface& surface, std::string_view kind, gfx::ScreenPos pos,
                 const std::any& /*data*/) {
    if (kind != "player") return false;
    const auto x = gfx::whole_pixel(pos.x);
    const auto y = gfx::whole_pixel(pos.y);
    if (x && y) gfx::fill_circle(surface, PLAYER_COLOR, *x, *y, PLAYER_RADIUS);
    return true;
}

void register_draw_hooks() {
    engine::on_draw(draw_tile);
    engine::on_draw(draw_plante);
    engine::on_draw(draw_player);
}

}  // namespace app
