#include "tarvelune/system/thread_without_signals.hpp"

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <system_error>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/another_user.hpp"

namespace {

// The signals this thread blocks now.
sigset_t blocked_here() {
    sigset_t mask;
    sigemptyset(&mask);
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return mask;
}

// Blocks SIGUSR2 alone on this thread while it lives, so a mask put back can be told from an
// empty one.
class OnlyUsr2Blocked {
public:
    OnlyUsr2Blocked() {
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, SIGUSR2);
        pthread_sigmask(SIG_SETMASK, &only, &_before);
    }
    ~OnlyUsr2Blocked() { pthread_sigmask(SIG_SETMASK, &_before, nullptr); }

private:
    sigset_t _before;
};

bool only_usr2_blocked(const sigset_t& mask) {
    return sigismember(&mask, SIGUSR2) == 1 && sigismember(&mask, SIGTERM) == 0 && sigismember(&mask, SIGINT) == 0;
}

TEST(ThreadWithoutSignals, TheThreadBlocksEverySignalAndTheCallerKeepsItsOwnMask) {
    const OnlyUsr2Blocked usr2;
    sigset_t on_the_thread;
    sigemptyset(&on_the_thread);
    std::thread thread = sys::start_without_signals([&] { on_the_thread = blocked_here(); });
    thread.join();
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGALRM, SIGPIPE, SIGRTMIN, SIGRTMAX})
        EXPECT_EQ(sigismember(&on_the_thread, signal_number), 1) << "signal " << signal_number;
    EXPECT_TRUE(only_usr2_blocked(blocked_here()));
}

// With no thread to be had (the user's limit of processes at 0), the call throws as std::thread
// does, and the caller's mask is as it was: signals still reach it.
TEST(ThreadWithoutSignals, NoThreadToBeHadThrowsAndLeavesTheCallersMask) {
    // Root is not held to the limit of processes: the child becomes another user first.
    const bool root = ::geteuid() == 0;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (root && (::setgid(support::NOBODY) != 0 || ::setuid(support::NOBODY) != 0)) ::_exit(3);
        const rlimit none{0, 0};
        if (::setrlimit(RLIMIT_NPROC, &none) != 0) ::_exit(3);
        const OnlyUsr2Blocked usr2;
        bool threw = false;
        try {
            sys::start_without_signals([] {}).join();
        } catch (const std::system_error&) {
            threw = true;
        }
        ::_exit(!threw ? 2 : only_usr2_blocked(blocked_here()) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "cannot lower the limit of processes here";
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "a thread was had under a limit of 0 processes";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the caller's mask was not put back";
}

}  // namespace
