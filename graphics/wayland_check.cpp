/*
 * Connects to the Wayland display as a client, collects the names of the globals it announces and
 * compares them with the needed ones. An empty result means the question could not be asked, while
 * one with `reached` false means the display did not take the connection or failed during the
 * exchange.
 */
#include "internal/wayland_check.hpp"

#include <dlfcn.h>
#include <wayland-client-core.h>
#include <wayland-client-protocol.h>

#include <cstdint>
#include <cstdlib>
#include <set>

namespace gfx::internal {
namespace {

struct Needed {
    const char* interface;
    const char* what;
};

// What SDL 2's Wayland driver uses without looking whether it is there.
constexpr Needed NEEDED[] = {
    {"wl_compositor", "surfaces"},
    {"wl_shm", "shared memory"},
    {"wl_seat", "keyboard and pointer"},
    {"wl_output", "screen"},
    {"xdg_wm_base", "desktop windows"},
};

// The library is opened at run time, as SDL opens it: the engine needs it only to ask.
template <typename Function>
Function* symbol(void* library, const char* name) {
    return reinterpret_cast<Function*>(::dlsym(library, name));
}

void note_global(void* offered, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
    // Called from within the roundtrip for each global announced. The set copies the name, because
    // libwayland's string does not outlive the event.
    static_cast<std::set<std::string>*>(offered)->insert(interface);
}

// Does nothing, but the entry must be filled: libwayland aborts on an event whose listener
// function is null.
void forget_global(void*, wl_registry*, std::uint32_t) {}

}  // namespace

std::string wayland_display_name() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return name != nullptr && *name != '\0' ? name : "wayland-0";
}

std::optional<WaylandCheck> check_wayland_display() {
    // WAYLAND_SOCKET names an already open connection that the first wl_display_connect uses up,
    // so checking here would leave none for SDL.
    if (std::getenv("WAYLAND_SOCKET") != nullptr) return std::nullopt;
    // Kept loaded: SDL loads it again in a moment.
    static void* const library = ::dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return std::nullopt;
    const auto connect = symbol<decltype(wl_display_connect)>(library, "wl_display_connect");
    const auto disconnect = symbol<decltype(wl_display_disconnect)>(library, "wl_display_disconnect");
    const auto roundtrip = symbol<decltype(wl_display_roundtrip)>(library, "wl_display_roundtrip");
    const auto marshal = symbol<decltype(wl_proxy_marshal_constructor)>(library, "wl_proxy_marshal_constructor");
    const auto add_listener = symbol<decltype(wl_proxy_add_listener)>(library, "wl_proxy_add_listener");
    const auto destroy = symbol<decltype(wl_proxy_destroy)>(library, "wl_proxy_destroy");
    const auto registry_interface = static_cast<const wl_interface*>(::dlsym(library, "wl_registry_interface"));
    if (!connect || !disconnect || !roundtrip || !marshal || !add_listener || !destroy || !registry_interface)
        return std::nullopt;

    wl_display* display = connect(nullptr);
    if (display == nullptr) return WaylandCheck{};
    // wl_display_get_registry, which the header spells inline.
    wl_proxy* registry =
        marshal(reinterpret_cast<wl_proxy*>(display), WL_DISPLAY_GET_REGISTRY, registry_interface, nullptr);
    std::set<std::string> offered;
    static const wl_registry_listener listener{.global = note_global, .global_remove = forget_global};
    bool reached = false;
    if (registry != nullptr) {
        add_listener(registry, reinterpret_cast<void (**)(void)>(const_cast<wl_registry_listener*>(&listener)),
                     &offered);
        // The roundtrip returns once the server has answered everything sent before it, so by then
        // the initial globals are in `offered`. A negative result means the connection failed.
        reached = roundtrip(display) >= 0;
        // The proxy belongs to the connection and has to go before it is closed.
        destroy(registry);
    }
    disconnect(display);
    if (!reached) return WaylandCheck{};

    WaylandCheck check{.reached = true, .missing = {}};
    for (const Needed& needed : NEEDED) {
        if (offered.contains(needed.interface)) continue;
        // Without wl_seat and wl_output this gives "no wl_seat (keyboard and pointer) and no
        // wl_output (screen)".
        check.missing += (check.missing.empty() ? "no " : " and no ") + std::string(needed.interface) + " (" +
                         needed.what + ")";
    }
    return check;
}

}  // namespace gfx::internal
