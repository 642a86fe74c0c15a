/** @file Which process holds the system's advisory lock on a file, as the kernel lists its locks. */
#pragma once

#include <optional>

#include <sys/types.h>

namespace core::internal {

/// What the kernel's list of locks (/proc/locks) says of a file's flock.
struct LockHolder {
    bool known = false;  ///< the list could be read; nothing else here means anything without it
    bool held = false;   ///< someone holds a flock on the file
    pid_t pid = 0;       ///< the process that holds it, when this process can see it (0: hidden)
};

/// Whether a flock is held on the file `device`/`inode`, and by which process. Reads the list,
/// which every user may read, so this works on a lock file this user cannot open.
LockHolder flock_holder(dev_t device, ino_t inode);

}  // namespace core::internal
