#include "tarvelune/core/save_lock.hpp"

#include <cerrno>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "tarvelune/core/atomic_file.hpp"

namespace core {

SaveLockError::SaveLockError(const std::filesystem::path& save, const std::string& cause, bool busy_)
    : std::runtime_error(save.string() + ": " + cause), busy(busy_) {}

std::filesystem::path SaveLock::locked_folder(const std::filesystem::path& save) {
    const std::filesystem::path folder = save.parent_path().parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

SaveLock::SaveLock(const std::filesystem::path& save) {
    const std::filesystem::path folder = locked_folder(save);
    const auto refuse = [&](int error) {
        const std::string shown = folder == "." ? ". (the working directory)" : folder.string();
        throw SaveLockError(save, "cannot lock the folder " + shown + ": " + std::generic_category().message(error),
                            false);
    };
    _fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (_fd < 0) refuse(errno);
    if (::flock(_fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(_fd);
        if (error == EWOULDBLOCK) throw SaveLockError(save, "another running game uses this save", true);
        refuse(error);
    }
    remove_stale_temporaries(save);
}

SaveLock::~SaveLock() { ::close(_fd); }

}  // namespace core
