#include "harbour_hooks.hpp"

#include <any>
#include <string_view>

#include <tarvelune/engine/renderer.hpp>
#include <tarvelune/graphics/image.hpp>

namespace harbour {

void register_harbour_hooks(const engine::TileMap& map) {
    const engine::Tileset& tiles = map.tilesets.at(0);
    const auto sprite_of = [&](std::uint32_t id) {
        const engine::TileImage image = tiles.tile_image(id).value();
        // A tile hangs from its cell's top vertex as the map draws its own: bottom on the cell's
        // bottom vertex, centred on it.
        const gfx::PixelOffset anchor{image.source.w / 2, image.source.h - map.tile_height};
        return std::pair{image.image, gfx::Sprite{image.source, anchor}};
    };
    engine::on_draw([crate = sprite_of(CRATE_TILE), keeper = sprite_of(KEEPER_TILE)](
                        gfx::Surface& surface, std::string_view kind, engine::ScreenPos at, const std::any&) {
        if (kind != "crate" && kind != "keeper") return false;
        const auto& [image, sprite] = kind == "crate" ? crate : keeper;
        gfx::draw_sprite(surface, *image, sprite, at, engine::drawing_projection()->zoom);
        return true;
    });
}

}  // namespace harbour
