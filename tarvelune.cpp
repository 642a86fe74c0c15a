// The process entry: environment, then registration, then the game.
#include <cstdlib>

#include "app/main.hpp"
#include "tarvelune/graphics/platform.hpp"

int main() {
    // DEBUG, set to anything but the empty string, lets the graphics layer greet on start-up.
    const char* debug = std::getenv("DEBUG");
    gfx::set_greeting_allowed(debug != nullptr && *debug != '\0');

    app::register_game();
    return app::main();
}
