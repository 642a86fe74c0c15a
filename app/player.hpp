/** @file The player: an entity on the grid, nothing more. */
#pragma once

#include "core/entity.hpp"

namespace app {

struct Player : core::Entity {
    using core::Entity::Entity;
};

}  // namespace app
