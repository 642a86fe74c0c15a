/** @file The player: an entity on the grid, nothing more. */
#pragma once

#include "tarvelune/core/entity.hpp"

namespace app {

struct Player : core::Entity {
    using core::Entity::Entity;
};

}  // namespace app
