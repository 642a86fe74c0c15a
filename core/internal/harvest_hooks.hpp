/** @file The test seam of the harvest hooks: a test gives itself a list of its own. */
#pragma once

#include <vector>

#include "tarvelune/core/farming.hpp"

namespace core::internal {

/// Puts `hooks` in place of the process-wide harvest hooks and returns what they held, so that
/// the project's tests can give a case hooks of its own and put the game's back. Not for games,
/// and never while a harvest runs.
std::vector<HarvestHook> exchange_harvest_hooks(std::vector<HarvestHook> hooks);

}  // namespace core::internal
