/** @file The pause menu over the harbour: a panel the harbour's renderer keeps over its picture. */
#pragma once

#include <tarvelune/engine/overlay.hpp>
#include <tarvelune/engine/renderer.hpp>
#include <tarvelune/graphics/text.hpp>
#include <tarvelune/states/state.hpp>

namespace harbour {

/// A translucent panel saying the game is paused, over the harbour that goes on rippling beneath
/// it. P or Escape takes it off; the close button takes it off and quits as the harbour does.
/// The panel is an overlay of the harbour's renderer, so the harbour's picture beneath costs only
/// what changes in it (the water), and the panel only its own rectangle, drawn once.
class PauseScreen final : public states::State {
public:
    /// Over the screen drawn by `beneath`, in a window `width` × `height`; `font` must outlive it.
    PauseScreen(states::StateManager& manager, engine::IsoRenderer& beneath, const gfx::Font& font, int width,
                int height);
    ~PauseScreen() override;

    void handle_event(const gfx::Event& event) override;
    void update() override {}
    /// Nothing of its own: the renderer beneath draws the panel over the harbour.
    void draw(gfx::Surface&) override {}
    void on_enter() override { _beneath.add_overlay(_panel); }
    void on_exit() override { _beneath.remove_overlay(_panel); }
    bool idle() const override { return true; }

private:
    void _draw_panel(gfx::Surface& surface) const;

    engine::IsoRenderer& _beneath;
    const gfx::Font& _font;
    gfx::Rect _area;
    engine::Overlay _panel;
};

}  // namespace harbour
