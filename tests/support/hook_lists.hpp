/** @file The process-wide hook lists emptied for one test, and given back as they were when it ends. */
#pragma once

#include <vector>

#include "tarvelune/core/farming.hpp"
#include "tarvelune/engine/draw_hooks.hpp"

namespace support {

/// For its own life, the renderer's draw hooks and the harvest hooks are lists of the test's
/// own, empty at first; when it goes, they hold again what they held before (the game's, in a
/// program that registered them). What one test registers never reaches the next.
class EmptyHookLists {
public:
    EmptyHookLists();
    ~EmptyHookLists();
    EmptyHookLists(const EmptyHookLists&) = delete;
    EmptyHookLists& operator=(const EmptyHookLists&) = delete;

    /// Empties both lists again, mid-test, leaving them no spare room: the next registration
    /// makes a list grow, and the one after that moves what it holds.
    void clear();

private:
    std::vector<engine::DrawHook> _draw;
    std::vector<core::HarvestHook> _harvest;
};

}  // namespace support
