/*
 * Draws a band across the middle of the window with two centred lines, and turns a press into
 * either the end of the run or a pop of this screen. It keeps no layout: each draw places the band
 * from the surface's present size, so a resize needs no handling.
 */
#include "title_screen.hpp"

#include <string_view>

#include <tarvelune/graphics/draw.hpp>
#include <tarvelune/graphics/keys.hpp>
#include <tarvelune/states/state_manager.hpp>

namespace beacons {
namespace {

constexpr gfx::Color BAND{16, 16, 36};
constexpr gfx::Color BAND_EDGE{255, 214, 140};
constexpr gfx::Color TITLE_COLOUR{255, 214, 140};
constexpr gfx::Color PROMPT_COLOUR{200, 200, 215};
constexpr int BAND_HEIGHT = 200;
constexpr int TITLE_SIZE = 64;
constexpr int PROMPT_SIZE = 20;

void centred(gfx::Surface& surface, const gfx::Font& font, std::string_view text, double top, gfx::Color colour,
             int size) {
    gfx::draw_text(surface, font, text, {surface.width() / 2.0, top}, colour, size, gfx::TextAlign::centre);
}

}  // namespace

void TitleScreen::handle_event(const gfx::Event& event) {
    const bool escape = event.type == gfx::EventType::key_press && event.key == gfx::keys::escape;
    // Tested before the general press below, which Escape would also match and so only uncover the
    // board.
    if (event.type == gfx::EventType::close_request || escape) return manager.quit(0);
    if (event.type == gfx::EventType::key_press || event.type == gfx::EventType::mouse_press) manager.pop();
}

void TitleScreen::draw(gfx::Surface& surface) {
    // In a surface 540 high, top is 170: title at 200, prompt at 300, lower edge from 368.
    const int top = (surface.height() - BAND_HEIGHT) / 2;
    gfx::fill_rect(surface, BAND, 0, top, surface.width(), BAND_HEIGHT);
    gfx::fill_rect(surface, BAND_EDGE, 0, top, surface.width(), 2);
    gfx::fill_rect(surface, BAND_EDGE, 0, top + BAND_HEIGHT - 2, surface.width(), 2);
    centred(surface, _font, "Beacons", top + 30, TITLE_COLOUR, TITLE_SIZE);
    centred(surface, _font, "Light the beacons across the stone. Press a key or click to begin.", top + 130,
            PROMPT_COLOUR, PROMPT_SIZE);
}

}  // namespace beacons
