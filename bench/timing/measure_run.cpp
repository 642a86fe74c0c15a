// One measured run of the game, from outside it, for bench/measure_saves.sh:
//
//   tarvelune_measure_run GAME PRELOAD DIR SERVER_PID [PRESSES]
//
// starts GAME in DIR (which holds data/historique.json) with the timing library PRELOAD, on the
// X display of $DISPLAY whose server is SERVER_PID, and prints one "name value" line per figure:
// start-up, idle CPU of the game and of the server, then, with an arrow held so that every frame
// shows something new, PRESSES presses of E at random moments of the frame, each waited out
// until its save is renamed into place, then peak memory and the time Escape takes to quit.
// Exits 1 when the game does not behave (no window, no save, a message on stderr).
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench/timing/press_figures.hpp"
#include "bench/timing/proc_stats.hpp"
#include "bench/timing/timing_log.hpp"
#include "bench/timing/x_keyboard.hpp"
#include "tests/support/game_process.hpp"

namespace {

using namespace std::chrono_literals;
using timing::Nanos;

constexpr const char* SAVE_NAME = "historique.json";
constexpr auto IDLE_SAMPLE = 3s;

void figure(const char* name, double value) { std::printf("%s %.6g\n", name, value); }

double ms(Nanos nanos) { return static_cast<double>(nanos) / 1e6; }

// What the command line names.
struct Launch {
    std::string game;     ///< the binary
    std::string preload;  ///< the timing library
    std::string dir;      ///< the game's working directory, holding data/historique.json
    std::string log;      ///< the timing log; the launcher stamps "exec" into it just before exec
};

// The game in DIR, its stdout and stderr captured there too, the timing library preloaded and
// told where its log is, and that log stamped at exec.
support::GameOptions game_options(const Launch& launch) {
    support::GameOptions options;
    options.program = launch.game;
    options.environment = {"LD_PRELOAD=" + launch.preload, "TARVELUNE_TIMING_LOG=" + launch.log};
    // The caller's DEBUG reaches the game, as when it is run by hand.
    if (const char* debug = std::getenv("DEBUG")) options.debug = debug;
    options.exec_stamp_log = launch.log;
    return options;
}

template <typename Done>
void wait_until(timing::TimingLog& log, support::GameProcess& game, std::chrono::milliseconds timeout,
                const char* what, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        log.refresh();
        if (done()) return;
        if (!game.running()) throw std::runtime_error(std::string("the game ended before ") + what);
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error(std::string("no ") + what);
        std::this_thread::sleep_for(200us);
    }
}

long presents_between(const timing::TimingLog& log, Nanos from, Nanos to) {
    return std::count_if(log.presents.begin(), log.presents.end(),
                         [&](const timing::Span& p) { return p.end >= from && p.end <= to; });
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

int run(const Launch& launch, pid_t server, int presses) {
    struct stat file{};
    if (stat((launch.dir + "/data/" + SAVE_NAME).c_str(), &file) == 0) figure("file_mib", file.st_size / 1048576.0);
    std::remove(launch.log.c_str());

    timing::XKeyboard keyboard;
    timing::TimingLog log(launch.log);
    support::GameProcess game(launch.dir, launch.dir, game_options(launch));

    wait_until(log, game, 60s, "first frame", [&] { return !log.presents.empty() && log.exec_at != 0; });
    figure("startup_ms", ms(log.presents.front().end - log.exec_at));
    figure("peak_start_mib", timing::peak_kib(game.pid()) / 1024.0);
    keyboard.focus_window("Tarvelune", 10s);

    // Idle: past start-up and the focus's own events, nothing pressed.
    std::this_thread::sleep_for(1s);
    const Nanos idle_from = timing::now_ns();
    const std::int64_t game_cpu0 = timing::cpu_ns(game.pid()), server_cpu0 = timing::cpu_ns(server);
    std::this_thread::sleep_for(IDLE_SAMPLE);
    const std::int64_t game_cpu1 = timing::cpu_ns(game.pid()), server_cpu1 = timing::cpu_ns(server);
    const Nanos idle_to = timing::now_ns();
    log.refresh();
    const double seconds = static_cast<double>(idle_to - idle_from) / 1e9;
    const long idle_frames = presents_between(log, idle_from, idle_to);
    figure("idle_fps", static_cast<double>(idle_frames) / seconds);
    figure("idle_game_ms_per_s", ms(game_cpu1 - game_cpu0) / seconds);
    figure("idle_server_ms_per_s", ms(server_cpu1 - server_cpu0) / seconds);
    if (idle_frames > 0) {
        figure("idle_game_ms_per_frame", ms(game_cpu1 - game_cpu0) / static_cast<double>(idle_frames));
        figure("idle_server_ms_per_frame", ms(server_cpu1 - server_cpu0) / static_cast<double>(idle_frames));
    }

    // E presses while the view scrolls, so that every frame has something new to show and a
    // frame the save holds back shows as a long interval. The arrow turns round after each
    // save so the farm stays near the window.
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> pause_ms(150, 400);  // many frames long: any phase of the frame
    const char* arrows[] = {"Right", "Left"};
    int arrow = 0;
    keyboard.press(arrows[arrow]);
    const Nanos scroll_from = timing::now_ns() + 300'000'000;
    std::this_thread::sleep_for(300ms);
    std::vector<Nanos> sent;
    for (int i = 0; i < presses; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(random)));
        const Nanos at = keyboard.tap("e").span.begin;
        sent.push_back(at);
        wait_until(log, game, 60s, "save after E", [&] {
            return std::any_of(log.renames.begin(), log.renames.end(),
                               [&](const timing::Rename& r) { return r.span.end >= at && r.to.ends_with(SAVE_NAME); });
        });
        std::this_thread::sleep_for(80ms);  // the frames after the save belong to this press
        keyboard.release(arrows[arrow]);
        arrow = 1 - arrow;
        keyboard.press(arrows[arrow]);
    }
    keyboard.release(arrows[arrow]);
    const Nanos scroll_to = timing::now_ns();
    std::this_thread::sleep_for(100ms);
    figure("peak_end_mib", timing::peak_kib(game.pid()) / 1024.0);

    const Nanos escape = keyboard.tap("Escape").span.begin;
    const auto ending = game.wait_for_exit(120s);
    if (!ending) throw std::runtime_error("the game did not quit on Escape");
    figure("quit_ms", ms(timing::now_ns() - escape));

    log.refresh();
    for (const Nanos at : sent) {
        const auto press = timing::press_figures(log, at, 'e', SAVE_NAME);
        if (!press) throw std::runtime_error("an E press left no key, save or frames in the log");
        figure("longest_frame_ms", press->longest_frame_ms);
        figure("to_rename_ms", press->to_rename_ms);
        figure("waiting_ms", press->waiting_ms);
        figure("handling_ms", press->to_rename_ms - press->waiting_ms);
        figure("fsync_ms", press->fsync_ms);
    }
    figure("scroll_frame_ms", median(timing::frame_intervals_ms(log, scroll_from, scroll_to)));

    const int status = support::shell_status(*ending);
    const std::string errors = game.err();
    if (status != 0 || !errors.empty()) {
        std::fprintf(stderr, "tarvelune_measure_run: the game exited %d: %s\n", status, errors.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: %s GAME PRELOAD DIR SERVER_PID [PRESSES]\n", argv[0]);
        return 2;
    }
    const Launch launch{argv[1], argv[2], argv[3], std::string(argv[3]) + "/timing.log"};
    try {
        return run(launch, std::atoi(argv[4]), argc == 6 ? std::atoi(argv[5]) : 8);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tarvelune_measure_run: %s (in %s)\n", error.what(), launch.dir.c_str());
        return 1;
    }
}
