// Reads the game window for the measurement script, so that it needs no image tools:
//   e2e_probe wait X Y R G B [SECONDS]  waits until the pixel (X, Y) has that colour, then
//                                       prints the wall-clock time it was seen (seconds since
//                                       the epoch, to the microsecond) and exits 0;
//   e2e_probe find R G B                prints "MINX MINY MAXX MAXY", the box of that colour.
// Exits 1 when the window or the colour does not show, 2 on a wrong command line.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>

#include "tests/e2e/x11_client.hpp"

namespace {

int usage(const char* program) {
    std::fprintf(stderr, "usage: %s wait X Y R G B [SECONDS] | find R G B\n", program);
    return 2;
}

int wait_for_pixel(e2e::X11Client& x11, e2e::Point where, e2e::Rgb colour, double seconds) {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(seconds));
    // The window is looked for here too, so the probe can be started before the game is.
    e2e::WindowId window = 0;  // none yet
    while (clock::now() < deadline) {
        if (!window) window = x11.find_window("Tarvelune", std::chrono::milliseconds(0)).value_or(0);
        try {
            if (window && x11.pixel(window, where.x, where.y) == colour) {
                const auto now = std::chrono::system_clock::now().time_since_epoch();
                const long long micros = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
                std::printf("%lld.%06lld\n", micros / 1'000'000, micros % 1'000'000);
                return 0;
            }
        } catch (const e2e::X11Error&) {
            window = 0;  // not mapped yet, or gone
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    std::fprintf(stderr, "e2e_probe: the pixel never turned that colour\n");
    return 1;
}

int find_colour(e2e::X11Client& x11, e2e::Rgb colour) {
    const auto window = x11.find_window("Tarvelune", std::chrono::seconds(10));
    if (!window) {
        std::fprintf(stderr, "e2e_probe: no window titled \"Tarvelune\"\n");
        return 1;
    }
    const auto box = x11.capture(*window).find(colour);
    if (!box) return 1;
    std::printf("%d %d %d %d\n", box->min.x, box->min.y, box->max.x, box->max.y);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    try {
        e2e::X11Client x11;
        if (command == "wait" && (argc == 7 || argc == 8)) {
            return wait_for_pixel(x11, {std::atoi(argv[2]), std::atoi(argv[3])},
                                  {std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6])},
                                  argc == 8 ? std::atof(argv[7]) : 10.0);
        }
        if (command == "find" && argc == 5) {
            return find_colour(x11, {std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4])});
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "e2e_probe: %s\n", error.what());
        return 1;
    }
    return usage(argv[0]);
}
