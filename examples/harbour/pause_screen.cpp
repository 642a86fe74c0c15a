/*
 * Centres a fixed-size panel in the window, hands its painting to the renderer beneath as an
 * overlay, and turns key presses and close requests into pops of the state stack.
 */
#include "pause_screen.hpp"

#include <tarvelune/graphics/draw.hpp>
#include <tarvelune/graphics/keys.hpp>
#include <tarvelune/states/state_manager.hpp>

namespace harbour {
namespace {

constexpr int PANEL_WIDTH = 360;
constexpr int PANEL_HEIGHT = 120;
constexpr gfx::Rgba GLASS{0, 0, 20, 170};
constexpr gfx::Color TITLE{255, 236, 190};
constexpr gfx::Color LINE{210, 210, 210};
constexpr int TITLE_SIZE = 32;
constexpr int LINE_SIZE = 16;

}  // namespace

// _panel copies _area, so _area has to be declared before it; a 960 × 540 window gives a corner at
// (300, 210). The callback captures this.
PauseScreen::PauseScreen(states::StateManager& manager, engine::IsoRenderer& beneath, const gfx::Font& font,
                         int width, int height)
    : State(manager),
      _beneath(beneath),
      _font(font),
      _area{(width - PANEL_WIDTH) / 2, (height - PANEL_HEIGHT) / 2, PANEL_WIDTH, PANEL_HEIGHT},
      _panel({_area}, [this](gfx::Surface& surface) { _draw_panel(surface); }) {}

// Runs even if on_exit did not, so the renderer beneath must outlive this screen.
PauseScreen::~PauseScreen() { _beneath.remove_overlay(_panel); }

void PauseScreen::handle_event(const gfx::Event& event) {
    if (event.type == gfx::EventType::key_press && (event.key == gfx::keys::p || event.key == gfx::keys::escape)) {
        manager.pop();
    } else if (event.type == gfx::EventType::close_request) {
        // Popping first lets the manager pass the event to the screen beneath rather than back
        // here.
        manager.pop();
        manager.handle_event(event);  // the harbour saves and quits
    }
}

void PauseScreen::_draw_panel(gfx::Surface& surface) const {
    gfx::fill_rect(surface, GLASS, _area.x, _area.y, _area.w, _area.h);
    // Dividing by 2.0 keeps the half pixel of an odd width; here 300 + 180 gives 480.
    const double middle = _area.x + _area.w / 2.0;
    gfx::draw_text(surface, _font, "Paused", {middle, _area.y + 22.0}, TITLE, TITLE_SIZE, gfx::TextAlign::centre);
    gfx::draw_text(surface, _font, "P or Esc goes on", {middle, _area.y + 78.0}, LINE, LINE_SIZE, gfx::TextAlign::centre);
}

}  // namespace harbour
