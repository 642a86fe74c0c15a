#include "tarvelune/core/save_lock.hpp"

#include <cerrno>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "internal/atomic_file.hpp"

namespace core {

SaveLockError::SaveLockError(const std::filesystem::path& save, const std::string& cause, bool busy_)
    : std::runtime_error(save.string() + ": " + cause), busy(busy_) {}

std::filesystem::path SaveLock::locked_folder(const std::filesystem::path& save) {
    const std::filesystem::path folder = save.parent_path().parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

namespace {

// Locks `fd` for this process alone; false when another holds it.
bool lock_alone(int fd, int& error) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    error = errno;
    return false;
}

}  // namespace

SaveLock::SaveLock(const std::filesystem::path& save) : _save(save) {
    const std::filesystem::path folder = locked_folder(save);
    const auto refuse = [&](int error) {
        const std::string shown = folder == "." ? ". (the working directory)" : folder.string();
        throw SaveLockError(save, "cannot lock the folder " + shown + ": " + std::generic_category().message(error),
                            false);
    };
    const auto busy = [&] { throw SaveLockError(save, "another running game uses this save", true); };
    _folder = FileDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!_folder) refuse(errno);
    int error = 0;
    if (!lock_alone(_folder.get(), error)) {
        if (error == EWOULDBLOCK) busy();
        refuse(error);
    }

    std::filesystem::path real;
    try {
        real = resolve_links(save).parent_path();
    } catch (const WriteError&) {
        return;  // every save says what is wrong with the links
    }
    _real_folder = FileDescriptor(::open(real.empty() ? "." : real.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat first {};
    struct stat second {};
    if (!_real_folder || ::fstat(_folder.get(), &first) != 0 || ::fstat(_real_folder.get(), &second) != 0) {
        _real_folder.reset();  // not made yet: nothing can lead there but this save's own path
        return;
    }
    if (first.st_dev == second.st_dev && first.st_ino == second.st_ino) {
        _real_folder.reset();  // already locked, and a second lock would be refused as another's
        return;
    }
    if (!lock_alone(_real_folder.get(), error)) {
        if (error == EWOULDBLOCK) busy();
        _real_folder.reset();  // a folder this system cannot lock: the save's own check remains
    }
}

void SaveLock::remove_stale_temporaries() const { core::remove_stale_temporaries(_save); }

}  // namespace core
