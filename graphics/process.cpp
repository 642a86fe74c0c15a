#include "tarvelune/graphics/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>
#include <vector>

// The program has its own main(); SDL must not rename it.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include "tarvelune/system/file_descriptor.hpp"
#include "tarvelune/system/thread_without_signals.hpp"

namespace gfx {
namespace {

enum Phase : int {
    starting,  ///< nothing played yet: a signal ends the process as by default
    running,   ///< the first signal becomes a close request
    closing,   ///< a close request was made: later signals are ignored
    ending,    ///< the quit has begun: every signal is ignored
};

std::atomic<int> _phase{starting};
std::atomic<bool> _signal_came{false};  ///< set once, by the signal that made the close request
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler sets it");
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the phase");

// The handler's only way out to the event queue: one byte per close request, written here and
// read by the thread that pushes the request (pushing is not safe in a handler). The pipe is
// never closed: a handler running on another thread late in the quit may still write its byte,
// which must not land in a descriptor some file has taken since.
int _wake_read = -1;
std::atomic<int> _wake_write{-1};
constexpr unsigned char STOP = 0;  ///< tells the pushing thread to end (no signal is 0)
std::thread _pusher;

bool _handled = false;  ///< prepare_process() installed the handler on some signal

const std::vector<int>& ending_signal_list() {
    static const std::vector<int> list = [] {
        std::vector<int> signals = {SIGHUP,  SIGINT,  SIGTERM, SIGUSR1, SIGUSR2,  SIGALRM,  SIGVTALRM,
                                    SIGPROF, SIGIO,   SIGPWR,  SIGXCPU, SIGSTKFLT};
        for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) signals.push_back(s);
        return signals;
    }();
    return list;
}

// Async-signal-safe: atomics, write, signal and raise only.
void on_ending_signal(int signal_number) {
    const int saved_errno = errno;
    int phase = _phase.load();
    if (phase == starting) {
        // Nothing to save yet: end the way the signal would have without us. The signal is
        // blocked while its handler runs, so it lands the moment the handler returns.
        ::signal(signal_number, SIG_DFL);
        ::raise(signal_number);
    } else if (phase == running && _phase.compare_exchange_strong(phase, closing)) {
        // Before the byte: whoever takes the close request sees it came from a signal.
        _signal_came.store(true);
        const auto byte = static_cast<unsigned char>(signal_number);
        [[maybe_unused]] const ssize_t written = ::write(_wake_write.load(), &byte, 1);
    }
    errno = saved_errno;
}

void open_closed_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lower descriptors are open by now, so open() takes exactly this one, which is
        // then the standard stream's for good.
        sys::FileDescriptor null_fd(open("/dev/null", O_RDWR));
        if (!null_fd) throw std::system_error(errno, std::generic_category(), "cannot open /dev/null");
        if (null_fd.get() == fd) null_fd.release();
        else dup2(null_fd.get(), fd);
    }
}

void handle_ending_signals() {
    for (const int signal_number : ending_signal_list()) {
        struct sigaction current {};
        // Ignored by the parent (nohup) or handled already (a profiler's SIGPROF): left so.
        if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = on_ending_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (sigaction(signal_number, &action, nullptr) == 0) _handled = true;
    }
}

// Reads the handler's bytes and turns each into SDL's quit event, which take_events() gives as
// a close request; pushing it also wakes a frame loop that waits for events.
void push_close_requests(int fd) {
    for (;;) {
        unsigned char byte = STOP;
        const ssize_t got = ::read(fd, &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got != 1 || byte == STOP) return;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        // A queue full to SDL's limit refuses it: tried again as the frame loop makes room,
        // until the quit has begun some other way.
        while (SDL_PushEvent(&quit) < 0 && _phase.load() != ending) SDL_Delay(1);
    }
}

}  // namespace

std::span<const int> ending_signals() { return ending_signal_list(); }

void prepare_process() {
    open_closed_standard_descriptors();
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    handle_ending_signals();
    // SDL would install its own SIGINT and SIGTERM handlers at start and put back the defaults
    // at shut-down, so that a signal in the middle of the quit would end the process.
    if (_handled) SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

void close_on_ending_signal() {
    if (_pusher.joinable() || !_handled) return;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "cannot make a pipe");
    // Closed again only if no thread can read it.
    sys::FileDescriptor read_end(ends[0]);
    sys::FileDescriptor write_end(ends[1]);
    // Its signals blocked: they go to the threads that can act on them.
    try {
        _pusher = sys::start_without_signals([fd = read_end.get()] { push_close_requests(fd); });
    } catch (const std::system_error& error) {
        throw std::system_error(error.code(), "cannot start the thread that hands signals to the game");
    }
    _wake_read = read_end.release();
    _wake_write.store(write_end.release());
    _phase.store(running);
}

bool ending_signal_came() { return _signal_came.load(); }

void ignore_ending_signals(bool wait) {
    // Only this thread moves the phase on from `starting`; before the game runs a signal still
    // ends it at once, as there is nothing to save.
    if (_phase.load() == starting) return;
    _phase.store(ending);
    // A process about to end at once need not wait for the pushing thread, which may itself be
    // held in the dead display's connection; nor does the pushing thread wait for itself.
    if (!wait || !_pusher.joinable() || _pusher.get_id() == std::this_thread::get_id()) return;
    // After the exchange the handler writes nothing more, so STOP is the last byte read.
    const unsigned char stop = STOP;
    while (::write(_wake_write.load(), &stop, 1) < 0 && errno == EINTR) {
    }
    _pusher.join();
}

}  // namespace gfx
