/*
 * Paints the map benches' pictures pixel by pixel in memory, so no image file is read. The ground
 * atlas is made anew at each call and handed out shared; the sprite atlas is also kept as one
 * image, which the draw hook cuts by the item's number.
 */
#include "bench/engine/map_scene_pictures.hpp"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tarvelune/engine/renderer.hpp"
#include "tarvelune/graphics/draw.hpp"

namespace bench_scene {

std::shared_ptr<const gfx::Image> ground_atlas(Shore shore) {
    constexpr int W = 4 * 64, H = 32;
    std::vector<gfx::Rgba> pixels(std::size_t(W) * H);
    for (int t = 0; t < 4; ++t)
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < 64; ++x) {
                // Doubled coordinates put the centre between pixels, keeping the diamond
                // symmetrical: row 0 keeps x = 31 and 32, rows 15 and 16 keep 1 to 62.
                const bool inside = std::abs(2 * x - 63) + 2 * std::abs(2 * y - 31) <= 64;
                const bool water = shore == Shore::land_and_water && t >= 2;
                const gfx::Rgba colour = water ? gfx::Rgba{30, std::uint8_t(60 + 30 * t), 200, 255}
                                               : gfx::Rgba{std::uint8_t(60 + 40 * t), 140, 60, 255};
                pixels[std::size_t(y) * W + std::size_t(t * 64 + x)] = inside ? colour : gfx::Rgba{};
            }
    return std::make_shared<const gfx::Image>(gfx::Image::from_pixels(W, H, pixels));
}

gfx::Image sprite_atlas() {
    std::vector<gfx::Rgba> pixels(128 * 64);
    for (int s = 0; s < 2; ++s)
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const int dx = x - 32, dy = y - 32, d2 = dx * dx + dy * dy;
                // Compares squared distances, so no root is needed: opaque under 24 pixels from
                // (32, 32), half clear under 28, clear beyond.
                const std::uint8_t a = d2 < 24 * 24 ? 255 : d2 < 28 * 28 ? 128 : 0;
                pixels[std::size_t(y) * 128 + std::size_t(s * 64 + x)] = {200, std::uint8_t(80 + 100 * s), 40, a};
            }
    return gfx::Image::from_pixels(128, 64, pixels);
}

const gfx::Image& sprites() {
    static const gfx::Image image = sprite_atlas();
    return image;
}

void draw_sprite_at(gfx::Surface& surface, gfx::ScreenPos pos, const std::any& data) {
    const double zoom = engine::drawing_projection()->zoom;
    // The data must hold exactly an int, or any_cast throws. Sprite 1 is cut from x = 64; its
    // anchor (32, 56) lies 24 rows under the disc's centre, just below the opaque part.
    gfx::draw_sprite(surface, sprites(), {{std::any_cast<int>(data) * 64, 0, 64, 64}, {32, 56}}, pos, zoom);
}

bool draw_sprite_item(gfx::Surface& surface, std::string_view, gfx::ScreenPos pos, const std::any& data) {
    draw_sprite_at(surface, pos, data);
    return true;
}

}  // namespace bench_scene
