/*
 * Picks the list of SDL video drivers to try, and drops Wayland from it when a trial connection
 * shows that the display cannot serve. A non-empty SDL_VIDEODRIVER decides the list; otherwise it
 * depends on whether WAYLAND_DISPLAY is set. The reason for dropping Wayland is returned with the
 * list, or thrown when no driver is left.
 */
#include "internal/video_drivers.hpp"

#include <optional>

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include "tarvelune/graphics/platform.hpp"
#include "tarvelune/system/environment.hpp"
#include "tarvelune/system/stderr_capture.hpp"
#include "internal/wayland_check.hpp"

namespace gfx::internal {
namespace {

std::string without_driver(const std::string& drivers, const std::string& driver) {
    std::string kept;
    std::size_t start = 0;
    // For "x11,wayland" without "wayland", the first name ends at 3 and the second at 11; start
    // then becomes 12, past the size, and "x11" is kept.
    while (start <= drivers.size()) {
        std::size_t end = drivers.find(',', start);
        if (end == std::string::npos) end = drivers.size();
        const std::string name = drivers.substr(start, end - start);
        if (!name.empty() && SDL_strcasecmp(name.c_str(), driver.c_str()) != 0) kept += (kept.empty() ? "" : ",") + name;
        start = end + 1;
    }
    return kept;
}

// Why SDL must not try the Wayland display, or nothing when it may. Asked of the display
// itself, since SDL crashes on one that lacks what it needs.
std::string why_not_wayland() {
    sys::StderrCapture capture;
    const std::optional<WaylandCheck> check = check_wayland_display();
    const std::string said = capture.finish();
    // No result means the display could not be asked, so Wayland stays in the list.
    if (!check) return {};
    const std::string name = "the Wayland display " + wayland_display_name();
    if (!check->reached) return name + " did not take the connection" + (said.empty() ? "" : ": " + said);
    if (!check->missing.empty()) return name + " offers " + check->missing + ", which SDL needs";
    return {};
}

}  // namespace

bool drivers_include(const std::string& drivers, const std::string& driver) {
    // The added commas make only whole names match: ",x11,wayland," holds ",x11," but not ",way,".
    return ("," + drivers + ",").find("," + driver + ",") != std::string::npos;
}

VideoDrivers choose_video_drivers() {
    const std::string asked = sys::environment("SDL_VIDEODRIVER");
    VideoDrivers chosen;
    chosen.drivers = !asked.empty() ? asked : sys::environment("WAYLAND_DISPLAY").empty() ? "x11" : "x11,wayland";
    if (drivers_include(chosen.drivers, "wayland")) {
        chosen.wayland_left_out = why_not_wayland();
        if (!chosen.wayland_left_out.empty()) {
            chosen.drivers = without_driver(chosen.drivers, "wayland");
            // An X display there is the one that can show the game.
            if (chosen.drivers.empty() && !sys::environment("DISPLAY").empty()) chosen.drivers = "x11";
            if (chosen.drivers.empty()) throw Error(chosen.wayland_left_out);
        }
    }
    return chosen;
}

}  // namespace gfx::internal
