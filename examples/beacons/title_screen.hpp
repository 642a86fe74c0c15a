/** @file The title shown over the board at start: a second screen on the stack. */
#pragma once

#include <cstdint>
#include <optional>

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
    bool idle() const override { return true; }

private:
    const gfx::Font& _font;
    /// The surface version its drawing left: while the surface is still at it, the band is there.
    std::optional<std::uint64_t> _shown;
};

}  // namespace beacons
