/*
 * Wraps Linux-specific calls in plain signatures, either passing on their result with errno or
 * reducing it to a bool.
 */
#include "tarvelune/system/system_calls.hpp"

#include <fcntl.h>
#include <linux/stat.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sys {

int rename_without_replacing(int folder, const char* from, const char* to) {
    return ::renameat2(folder, from, folder, to, RENAME_NOREPLACE);
}

bool is_file_mounted_alone(int folder, const char* name) {
    struct statx info {};
    if (::statx(folder, name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &info) != 0) return false;
    // The mask says whether the file system reports mount roots at all; without that bit, a 0 in
    // the attributes means unknown, not no.
    if ((info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) == 0 || (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) == 0)
        return false;
    return S_ISREG(info.stx_mode);  // a mounted folder where the save goes: the save says why
}

bool random_bytes(void* bytes, std::size_t size) {
    // A large request can come back short, so anything but the full count is a failure, with the
    // buffer perhaps partly filled.
    return ::getrandom(bytes, size, 0) == static_cast<ssize_t>(size);
}

bool threads_available() { return true; }

long thread_number() { return static_cast<long>(::gettid()); }

int file_in_memory(const char* name) { return ::memfd_create(name, MFD_CLOEXEC); }

}  // namespace sys
