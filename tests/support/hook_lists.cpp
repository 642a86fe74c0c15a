/*
 * Swaps each process-wide hook list for an empty one at construction and keeps what came out until
 * the destructor swaps it back, so nested instances must end in reverse order.
 */
#include "tests/support/hook_lists.hpp"

#include <utility>

#include "core/internal/harvest_hooks.hpp"
#include "engine/internal/draw_hooks.hpp"

namespace support {

EmptyHookLists::EmptyHookLists()
    : _draw(engine::internal::exchange_draw_hooks({})), _harvest(core::internal::exchange_harvest_hooks({})) {}

EmptyHookLists::~EmptyHookLists() {
    engine::internal::exchange_draw_hooks(std::move(_draw));
    core::internal::exchange_harvest_hooks(std::move(_harvest));
}

void EmptyHookLists::clear() {
    // What comes back here is dropped; the lists saved at construction stay untouched.
    engine::internal::exchange_draw_hooks({});
    core::internal::exchange_harvest_hooks({});
}

}  // namespace support
