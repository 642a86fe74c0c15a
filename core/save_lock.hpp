/** @file One running game per save file: an advisory lock held for the life of the process. */
#pragma once

#include <filesystem>
#include <stdexcept>

namespace core {

/// The save's lock could not be taken; what() reads "<save>: <cause>".
class SaveLockError : public std::runtime_error {
public:
    /// `cause` about the lock of `save`; `busy` when another process holds it.
    SaveLockError(const std::filesystem::path& save, const std::string& cause, bool busy);
    bool busy;  ///< another running process holds the lock (rather than: it could not be tried)
};

/// Keeps every other process that takes the same lock away from a save file while this one
/// lives. The lock is the system's advisory lock (flock) on the folder the save's folder is
/// made in, "." for "data/historique.json": that one exists before the first save, so nothing
/// is created to lock it, and it is the same folder at every start. The system drops it when
/// the process ends, however it ends, so a crash never leaves a save locked.
///
/// With the lock taken, no live writer can own a temporary file of the save, so those a crash
/// left behind are removed.
class SaveLock {
public:
    /// Throws SaveLockError, busy, when another process holds the lock, and not busy when the
    /// folder cannot be opened (missing, unreadable) or locked: a game that cannot tell whether
    /// another one uses its save does not play over it.
    explicit SaveLock(const std::filesystem::path& save);
    ~SaveLock();
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

    /// The folder locked for `save`: the parent of its folder, or "." when it has none.
    static std::filesystem::path locked_folder(const std::filesystem::path& save);

private:
    int _fd = -1;
};

}  // namespace core
