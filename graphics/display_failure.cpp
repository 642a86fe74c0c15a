/*
 * Turns a failed start of SDL's video, or a window without a drawable surface, into one readable
 * sentence for an error message. The reasons are found after the failure by asking again: the
 * environment, the spare descriptors, a second X11 connection, SDL's own error text and the
 * server's extensions. The functions keep no state between calls; text captured from stderr during
 * the failed start is passed in and shared out among the reasons.
 */
#include "internal/display_failure.hpp"

#include <X11/Xlib.h>

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_syswm.h>

#include "tarvelune/system/descriptor_limit.hpp"
#include "tarvelune/system/environment.hpp"
#include "tarvelune/system/stderr_capture.hpp"
#include "internal/display_system.hpp"
#include "internal/video_drivers.hpp"
#include "internal/wayland_check.hpp"

namespace gfx::internal {
namespace {

// Whether SDL_FRAMEBUFFER_ACCELERATION, as SDL reads it, forbids drawing through a renderer.
bool renderer_forbidden() {
    const char* hint = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    return hint != nullptr && (*hint == '0' || SDL_strcasecmp(hint, "false") == 0 || SDL_strcasecmp(hint, "software") == 0);
}

}  // namespace

// The display's name is added only when DISPLAY is set: with ":0" the text ends "too few to reach
// the display :0".
std::string out_of_descriptors_for_the_display() {
    const std::string display = sys::environment("DISPLAY");
    return sys::out_of_descriptors() + ", too few to reach the display" + (display.empty() ? "" : " " + display);
}

std::string why_video_failed(const std::string& drivers, const std::string& captured,
                             const std::string& wayland_left_out) {
    const std::string display = sys::environment("DISPLAY");
    std::string why;
    // What was captured and not yet attributed to a driver. Each branch below removes what it
    // uses, so the same words are not reported twice.
    std::string unexplained = captured;
    if (drivers_include(drivers, "x11")) {
        if (display.empty()) {
            why = "DISPLAY is not set";
        } else {
            // SDL says only that x11 is "not available": connect once more to hear why.
            if (sys::spare_descriptors(DESCRIPTORS_TO_REACH_A_DISPLAY) < DESCRIPTORS_TO_REACH_A_DISPLAY) {
                // Whatever the display said then may be a consequence (an authority file unread).
                why = out_of_descriptors_for_the_display();
                unexplained.clear();
            } else {
                // Xlib prints a refusal on stderr rather than returning it, so the capture must
                // begin before the connection is tried.
                sys::StderrCapture capture;
                Display* connection = XOpenDisplay(nullptr);
                const std::string refusal = capture.finish();
                // If this second attempt succeeds, x11 adds no reason, and a later step has to
                // supply one.
                if (connection != nullptr) {
                    XCloseDisplay(connection);
                } else {
                    why = refusal.empty() ? "cannot connect to the display " + display
                                          : "the display " + display + " refused the connection: " + refusal;
                    // SDL's own attempt usually drew the same refusal: captured "A; B" with
                    // refusal "A" leaves "; B", then "B" once the separator is stripped.
                    if (!refusal.empty() && unexplained.starts_with(refusal)) unexplained.erase(0, refusal.size());
                    while (unexplained.starts_with("; ")) unexplained.erase(0, 2);
                }
            }
        }
    }
    // Text left over from x11 is put down to Wayland here, then cleared so that the last step does
    // not append it again.
    if (drivers_include(drivers, "wayland")) {
        const std::string part = "the Wayland display " + wayland_display_name() + " did not take the connection" +
                                 (unexplained.empty() ? "" : ": " + unexplained);
        why = why.empty() ? part : why + ", and " + part;
        unexplained.clear();
    }
    if (!wayland_left_out.empty()) why = why.empty() ? wayland_left_out : why + ", and " + wayland_left_out;
    // SDL's general message serves only when no driver gave a reason.
    if (why.empty()) why = SDL_GetError();
    if (!unexplained.empty()) why += ": " + unexplained;
    return why;
}

std::string why_no_surface_in_layout(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL reads the version to learn which layout of the structure the caller was built with, so
    // it must be filled in before the query.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return std::string("cannot make its surface: ") + SDL_GetError();
    Display* display = info.info.x11.display;
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, info.info.x11.window, &attributes);
    int opcode = 0;
    int event = 0;
    int error = 0;
    // The hint is tested first: when it forbids a renderer, whether the server offers GLX makes no
    // difference.
    const std::string instead = renderer_forbidden() ? "SDL_FRAMEBUFFER_ACCELERATION keeps SDL from drawing through OpenGL"
                                : XQueryExtension(display, "GLX", &opcode, &event, &error)
                                    ? "SDL could not draw through OpenGL there either"
                                    : "it offers no OpenGL (GLX) for SDL to draw through instead";
    return std::string("the display ") + DisplayString(display) + " is " + std::to_string(attributes.depth) +
           " bits deep, a pixel layout SDL cannot draw in, and " + instead;
}

}  // namespace gfx::internal
