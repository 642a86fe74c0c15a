#include "tarvelune/system/thread_without_signals.hpp"

#include <pthread.h>
#include <signal.h>

#include <utility>

namespace sys {
namespace {

// Blocks every signal on this thread while it lives; a thread started meanwhile inherits the mask.
class AllSignalsBlocked {
public:
    AllSignalsBlocked() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &_before);
    }
    ~AllSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &_before, nullptr); }
    AllSignalsBlocked(const AllSignalsBlocked&) = delete;
    AllSignalsBlocked& operator=(const AllSignalsBlocked&) = delete;

private:
    sigset_t _before;
};

}  // namespace

std::thread start_without_signals(std::function<void()> run) {
    const AllSignalsBlocked blocked;
    return std::thread(std::move(run));
}

}  // namespace sys
