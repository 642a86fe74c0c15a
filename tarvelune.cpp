// The process entry: registration, then the game, which readies the process itself.
#include "app/main.hpp"

int main() {
    app::register_game();
    return app::main();
}
