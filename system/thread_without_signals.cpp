/*
 * Blocks signals on the calling thread around the start of a new one, because a thread inherits
 * its creator's mask.
 */
#include "tarvelune/system/thread_without_signals.hpp"

#include <pthread.h>

#include <utility>

namespace sys {

AllSignalsBlocked::AllSignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &_before);
}

AllSignalsBlocked::~AllSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &_before, nullptr); }

std::thread start_without_signals(std::function<void()> run) {
    // Destroyed once the thread has been created or as an exception leaves, so the caller's mask
    // returns either way.
    const AllSignalsBlocked blocked;
    return std::thread(std::move(run));
}

}  // namespace sys
