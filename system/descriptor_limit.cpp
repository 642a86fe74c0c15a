/*
 * Measures descriptors by duplicating descriptor 2 up to a cap, and words the process's soft limit
 * for a message.
 */
#include "tarvelune/system/descriptor_limit.hpp"

#include <fcntl.h>
#include <sys/resource.h>

#include <vector>

#include "tarvelune/system/file_descriptor.hpp"

namespace sys {

int spare_descriptors(int most) {
    std::vector<FileDescriptor> taken;
    taken.reserve(static_cast<std::size_t>(most > 0 ? most : 0));
    // The duplicates stay open in the vector until the return, so each takes a further slot;
    // closed inside the loop, they would never run out.
    for (int fd = 0; int(taken.size()) < most && (fd = ::fcntl(2, F_DUPFD_CLOEXEC, 0)) >= 0;) taken.emplace_back(fd);
    return int(taken.size());
}

std::string out_of_descriptors() {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    return "out of file descriptors: the game may have only " + std::to_string(limit.rlim_cur) + " open (ulimit -n)";
}

}  // namespace sys
