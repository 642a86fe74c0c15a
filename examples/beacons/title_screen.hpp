/** @file The title shown over the board at start: a second screen on the stack. */
#pragma once

#include <tarvelune/graphics/text.hpp>
#include <tarvelune/states/state.hpp>

namespace beacons {

/// The game's name and how to begin, on a band across the board, which it covers on the
/// stack: the board is still drawn below it, and gets no input until the title is gone. Any key
/// or mouse button takes the title off (the press does nothing else); Escape and the close
/// button quit at once, the board having nothing unsaved.
class TitleScreen final : public states::State {
public:
    /// Writes with `font`, which must outlive it.
    TitleScreen(states::StateManager& manager, const gfx::Font& font) : State(manager), _font(font) {}

    void handle_event(const gfx::Event& event) override;
    void update() override {}
    void draw(gfx::Surface& surface) override;
    void on_enter() override {}
    void on_exit() override {}
    /// Only an event changes it: the game rests while it is up.
    bool idle() const override { return true; }

private:
    const gfx::Font& _font;
};

}  // namespace beacons
