#include "tarvelune/graphics/process.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace gfx {
namespace {

// The thread that runs the event loop: a wait for events there is what SIGTERM must interrupt.
pthread_t _event_thread;

// Async-signal-safe: only pthread_kill. Aimed at the event thread rather than the process, so
// that a signal caught by any other thread still wakes the wait for events at once.
void hand_on_as_sigterm(int) {
    const int saved_errno = errno;
    pthread_kill(_event_thread, SIGTERM);
    errno = saved_errno;
}

void open_closed_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lower descriptors are open by now, so open() takes exactly this one.
        const int null_fd = open("/dev/null", O_RDWR);
        if (null_fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open /dev/null");
        if (null_fd != fd) {
            dup2(null_fd, fd);
            close(null_fd);
        }
    }
}

void route_hangup_to_sigterm() {
    struct sigaction current {};
    if (sigaction(SIGHUP, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
    _event_thread = pthread_self();
    struct sigaction action {};
    action.sa_handler = hand_on_as_sigterm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGHUP, &action, nullptr);
}

}  // namespace

void prepare_process() {
    open_closed_standard_descriptors();
    signal(SIGPIPE, SIG_IGN);
    route_hangup_to_sigterm();
}

}  // namespace gfx
