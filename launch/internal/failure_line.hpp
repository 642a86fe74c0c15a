/** @file The one line a game's failure is said in: "<name>: <what happened>" on stderr. */
#pragma once

#include <string>

#include "tarvelune/launch/run_game.hpp"

namespace launch::internal {

/// Writes "<name>: <what>" and a line end on stderr.
void say(const GameSettings& settings, const std::string& what);

/// What a game threw that is not an exception is said as.
inline constexpr const char* NOT_AN_EXCEPTION = "the game threw a value that is not an exception";

}  // namespace launch::internal
