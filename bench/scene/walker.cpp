#include "walker.hpp"

#include <any>
#include <cmath>
#include <string_view>

#include <tarvelune/graphics/image.hpp>
#include <tarvelune/graphics/keyboard.hpp>
#include <tarvelune/graphics/keys.hpp>

namespace scene {
namespace {

namespace keys = gfx::keys;

// Its footprint: half a cell, standing on the ground, as tall as a level and a half.
constexpr double SIDE = 0.5;
constexpr double HEIGHT = 1.5;

int held(gfx::Key key) { return gfx::key_held(key) ? 1 : 0; }
int along_x() { return held(keys::d) - (held(keys::a) | held(keys::q)); }
int along_y() { return held(keys::s) - (held(keys::w) | held(keys::z)); }

}  // namespace

Walker::Walker(engine::GridPos start)
    : _x(start.x + 0.5), _y(start.y + 0.5), _box{.w = SIDE, .h = SIDE, .height = HEIGHT}, _item{"walker", 0, 0, {}} {
    _place();
}

bool Walker::walking() const { return along_x() != 0 || along_y() != 0; }

bool Walker::walk(double seconds) {
    const int dx = along_x(), dy = along_y();
    if ((dx == 0 && dy == 0) || !(seconds > 0)) return false;
    const double step = WALK_SPEED * seconds / (dx != 0 && dy != 0 ? std::sqrt(2.0) : 1.0);
    _x += dx * step;
    _y += dy * step;
    _place();
    return true;
}

engine::GridPos Walker::cell() const { return {int(std::floor(_x)), int(std::floor(_y))}; }

void Walker::_place() {
    // The box's corner nearest the grid's origin, and the cell that corner is in.
    const double corner_x = _x - SIDE / 2, corner_y = _y - SIDE / 2;
    _item.gx = int(std::floor(corner_x));
    _item.gy = int(std::floor(corner_y));
    _box.x = corner_x - _item.gx;
    _box.y = corner_y - _item.gy;
    _item.box = &_box;
}

void register_walker_hook(const engine::TileMap& map) {
    const engine::TileImage image = map.tilesets.at(0).tile_image(WALKER_TILE).value();
    // The picture's feet (its cell's middle, half a tile height above its bottom) go on the
    // middle of the box's base, which lies half the box's side in tile heights below the anchor.
    const int feet = image.source.h - map.tile_height / 2;
    const gfx::Sprite sprite{image.source, {image.source.w / 2, feet - int(SIDE * map.tile_height / 2)}};
    engine::on_draw([atlas = image.image, sprite](gfx::Surface& surface, std::string_view kind, engine::ScreenPos at,
                                                  const std::any&) {
        if (kind != "walker") return false;
        gfx::draw_sprite(surface, *atlas, sprite, at, engine::drawing_projection()->zoom);
        return true;
    });
}

}  // namespace scene
