/*
 * Loads, draws, then writes, so the output path is touched only once there is a picture to put in
 * it.
 */
#include "render_command.hpp"

#include <tarvelune/engine/map_drawing.hpp>
#include <tarvelune/graphics/png_file.hpp>
#include <tarvelune/maps/tiled.hpp>

namespace map_tool {

void run_render(const RenderCommand& command) {
    const engine::TileMap map = maps::load_tiled(command.map);
    const gfx::Surface picture = engine::render_map_picture(
        map, {.scale = command.scale, .rotation = command.rotation, .time_ms = command.time_ms});
    // One zero side is enough: 0 by 40 holds no pixels either.
    if (picture.width() == 0 || picture.height() == 0)
        throw RenderError("\"" + command.map.string() + "\" draws nothing, and a PNG file cannot be empty");
    gfx::write_png(picture, command.out);
}

}  // namespace map_tool
