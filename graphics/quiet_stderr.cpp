/*
 * Points descriptor 2 at /dev/null while the object lives; the constructor keeps a duplicate from
 * which the destructor restores it.
 */
#include "internal/quiet_stderr.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace gfx::internal {

QuietStderr::QuietStderr() {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    std::fflush(stderr);
    _saved = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (_saved >= 0 && ::dup2(null, 2) < 0) {
        ::close(_saved);
        // A negative value tells the destructor there is nothing to restore.
        _saved = -1;
    }
    ::close(null);
}

QuietStderr::~QuietStderr() {
    if (_saved < 0) return;
    std::fflush(stderr);
    ::dup2(_saved, 2);
    ::close(_saved);
}

}  // namespace gfx::internal
