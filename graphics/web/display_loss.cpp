// The page's canvas cannot be taken from the game the way a display's connection can: the
// action is kept, and never called.
#include "tarvelune/graphics/display_loss.hpp"

#include <utility>

namespace gfx {
namespace {

std::function<void(const std::string&)> _display_lost_action;

}  // namespace

void on_display_lost(std::function<void(const std::string& what)> action) { _display_lost_action = std::move(action); }

}  // namespace gfx
