/** @file One running game per save file: an advisory lock held for the life of the process. */
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "tarvelune/core/file_descriptor.hpp"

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
/// The folder the save really is in (links followed), when it exists, is locked too: two
/// working folders whose "data" leads to one place, or a save file linked into a shared folder,
/// are one save, and only one game plays it. Where the system cannot lock that folder (some
/// network file systems), that lock is left out; the save's own check before it replaces the
/// file still keeps another game's farm from being written over.
class SaveLock {
public:
    /// Throws SaveLockError, busy, when another process holds the lock, and not busy when the
    /// folder cannot be opened (missing, unreadable) or locked: a game that cannot tell whether
    /// another one uses its save does not play over it.
    explicit SaveLock(const std::filesystem::path& save);
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

    /// The folder locked for `save`: the parent of its folder, or "." when it has none.
    static std::filesystem::path locked_folder(const std::filesystem::path& save);

    /// With the lock held, no live writer owns a temporary file of the save: removes those a
    /// crash left behind (see core::remove_stale_temporaries for what counts as one). For a game
    /// that is sure to run, its window open and its farm read: a start that fails removes nothing.
    void remove_stale_temporaries() const;

private:
    std::filesystem::path _save;
    FileDescriptor _folder;       ///< the folder the save's folder is made in
    FileDescriptor _real_folder;  ///< the folder the save really is in, when it exists and is another
};

}  // namespace core
