// The process entry: process set-up, environment, then registration, then the game.
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "app/main.hpp"
#include "tarvelune/graphics/platform.hpp"
#include "tarvelune/graphics/process.hpp"

int main() {
    // Before anything opens a file: a closed standard stream must not be taken by one.
    try {
        gfx::prepare_process();
    } catch (const std::system_error& error) {
        std::fprintf(stderr, "tarvelune: %s\n", error.what());
        return 1;
    }

    // DEBUG, set to anything but the empty string, lets the graphics layer greet on start-up.
    const char* debug = std::getenv("DEBUG");
    gfx::set_greeting_allowed(debug != nullptr && *debug != '\0');

    app::register_game();
    return app::main();
}
