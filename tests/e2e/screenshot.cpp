// Writes the game window's pixels to a PNG: e2e_screenshot OUT.png [TITLE]
// The game must be running on $DISPLAY; its window is awaited for up to ten seconds.
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

#include "tests/e2e/png_file.hpp"
#include "tests/e2e/x11_client.hpp"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s OUT.png [WINDOW-TITLE]\n", argv[0]);
        return 2;
    }
    const std::string title = argc == 3 ? argv[2] : "Tarvelune";
    try {
        e2e::X11Client x11;
        const auto window = x11.find_window(title, std::chrono::seconds(10));
        if (!window) {
            std::fprintf(stderr, "%s: no window titled \"%s\"\n", argv[0], title.c_str());
            return 1;
        }
        e2e::write_png(argv[1], x11.capture(*window));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
