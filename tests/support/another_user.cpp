/*
 * Runs test code in forked children that switch to the user nobody, with pipes between parent and
 * child. as_nobody collects a string that way; HeldByNobody keeps its child blocked on a second
 * pipe until the destructor closes the write end. Both reap the child with waitpid.
 */
#include "tests/support/another_user.hpp"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace support {
namespace {

// The user id goes last: once setuid has given up root, the other two calls would be refused.
bool become_nobody() { return ::setgroups(0, nullptr) == 0 && ::setgid(NOBODY) == 0 && ::setuid(NOBODY) == 0; }

}  // namespace

std::string as_nobody(const std::function<std::string()>& act) {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("cannot make a pipe");
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("cannot fork");
    if (child == 0) {
        ::close(out[0]);
        const std::string result = become_nobody() ? act() : "could not become nobody";
        [[maybe_unused]] const ssize_t written = ::write(out[1], result.data(), result.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string result;
    char buffer[256];
    // Draining the pipe before waitpid lets a result larger than the pipe's buffer through; the
    // child would otherwise block in write.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) result.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return result;
}

HeldByNobody::HeldByNobody(const std::function<void(const std::function<void()>&)>& hold) {
    int ready[2];
    int release[2];
    if (::pipe(ready) != 0) throw std::runtime_error("cannot make a pipe");
    if (::pipe(release) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        throw std::runtime_error("cannot make a pipe");
    }
    _pid = ::fork();
    if (_pid < 0) throw std::runtime_error("cannot fork");
    if (_pid == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        if (become_nobody())
            hold([&] {
                [[maybe_unused]] const ssize_t written = ::write(ready[1], "1", 1);
                char byte = 0;
                [[maybe_unused]] const ssize_t got = ::read(release[0], &byte, 1);  // until the end of the pipe
            });
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    _release = release[1];
    char byte = 0;
    // If the child exits without calling back, its write end closes, read returns 0 and this stays
    // false.
    _ready = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
}

HeldByNobody::~HeldByNobody() {
    ::close(_release);
    int status = 0;
    ::waitpid(_pid, &status, 0);
}

}  // namespace support
