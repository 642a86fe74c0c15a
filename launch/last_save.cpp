/*
 * Calls the game's last-save hook and turns its outcome, a throw included, into a bool or an
 * ending for a failure line.
 */
#include "internal/last_save.hpp"

#include <exception>

#include "internal/failure_line.hpp"

namespace launch::internal {

bool LastSave::make() const {
    try {
        return wanted() && _hooks.last_save(*_stack.bottom());
    } catch (const std::exception& error) {
        say(_settings, std::string("the last save failed: ") + error.what());
        return false;
    } catch (...) {
        say(_settings, std::string("the last save failed: ") + NOT_AN_EXCEPTION);
        return false;
    }
}

std::string LastSave::made_for_the_line() const {
    // Without this check, make()'s false would read as a failed save when none was wanted.
    if (!wanted()) return std::string();
    return std::string(make() ? "; the game was saved" : "; the game could not be saved");
}

}  // namespace launch::internal
