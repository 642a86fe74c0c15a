/** @file The farm's last save when the display goes away under the game. */
#pragma once

#include "app/farm_state.hpp"

namespace app {

/// While it lives, a lost display is said in one line on stderr and the farm is saved before the
/// process ends with status 1. Dropping it gives the platform's default back.
class SaveFarmOnDisplayLoss {
public:
    explicit SaveFarmOnDisplayLoss(FarmState& farm);
    ~SaveFarmOnDisplayLoss();
    SaveFarmOnDisplayLoss(const SaveFarmOnDisplayLoss&) = delete;
    SaveFarmOnDisplayLoss& operator=(const SaveFarmOnDisplayLoss&) = delete;
};

}  // namespace app
