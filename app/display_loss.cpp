/*
 * Ties a display-lost callback to one object's lifetime; the callback holds only a reference, so
 * the farm must outlive that object.
 */
#include "app/display_loss.hpp"

#include <cstdio>

#include "tarvelune/graphics/display_loss.hpp"

namespace app {

SaveFarmOnDisplayLoss::SaveFarmOnDisplayLoss(FarmState& farm) {
    gfx::on_display_lost([&farm] {
        std::fputs("tarvelune: lost the connection to the display\n", stderr);
        farm.save_before_exit();
    });
}

SaveFarmOnDisplayLoss::~SaveFarmOnDisplayLoss() { gfx::on_display_lost({}); }

}  // namespace app
