#include "internal/platform.hpp"

#include <cstdlib>

namespace launch::internal {

int drive(std::unique_ptr<GameRun> game) {
    if (game->start())
        while (game->step()) game->wait();
    return game->finish();
}

// A save renamed into place and flushed to disk is kept: nothing more to do.
void keep_saves(core::SaveManager&) {}

}  // namespace launch::internal
