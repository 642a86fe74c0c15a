// A page gets no signals: it is ended by its tab, which the launch's web driver hears of itself
// (the page hidden or left), so nothing here turns a signal into a close request.
#include "tarvelune/graphics/process.hpp"

namespace gfx {

void prepare_process() {}

std::span<const int> ending_signals() { return {}; }

void close_on_ending_signal() {}

bool ending_signal_came() { return false; }

void ignore_ending_signals(bool) {}

}  // namespace gfx
