/** @file One running game per save file: an advisory lock held for the life of the process. */
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tarvelune/system/file_descriptor.hpp"

namespace core {

/// The save's lock could not be taken; what() reads "<save>: <cause>".
class SaveLockError : public std::runtime_error {
public:
    /// `cause` about the lock of `save`; `busy` when another process holds it.
    SaveLockError(const std::filesystem::path& save, const std::string& cause, bool busy);
    bool busy;  ///< another running process holds the lock (rather than: it could not be tried)
};

/// Keeps every other process that takes the same lock away from a save file while this one
/// lives. The lock is the system's advisory lock (flock) on a lock file of the save's own, beside
/// the file the save really is (links followed): ".historique.json.lock" for
/// "data/historique.json". So two saves in one folder are two locks, and two paths that lead to
/// one file are one lock. The lock file is made for this user alone (mode 0600): another user
/// who may only read the folder can neither make it nor open it, so cannot lock the save. While
/// the save's folder is not made yet, the lock file is in the folder it will be made in
/// (".data-historique.json.lock" in "."), and a game that finds the folder made looks at that
/// one too.
///
/// The file holds the holder's process id and game name, so a game turned away says which game
/// holds the save, or whose game when it is another user's. It is removed when the lock ends;
/// the system drops the lock when the process ends, however it ends, and a lock file a crash
/// left behind is taken over by the next game of its user. Where no file can be made (a folder
/// this user may not write, where no save of this game can land either) or the system cannot
/// lock one, the lock is left out; the save's own check before it replaces the file still keeps
/// another game's save from being written over.
class SaveLock {
public:
    /// Takes the lock of `save` for the game named `game`. Throws SaveLockError, busy, when
    /// another process holds it, and not busy when it cannot be tried (a folder missing or not
    /// to be entered, a link another user planted on the way, another user's lock file that no
    /// game holds): a game that cannot tell whether another one uses its save does not play
    /// over it. Creates nothing but the lock file.
    explicit SaveLock(const std::filesystem::path& save, std::string_view game = {});
    /// Removes the lock file, then ends the lock.
    ~SaveLock();
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

    /// With the lock held, no live writer owns a temporary file of the save: removes those a
    /// crash left behind (see core::internal::remove_stale_temporaries for what counts as one).
    /// For a game that is sure to run, its window open and its save read: a start that fails
    /// removes nothing.
    void remove_stale_temporaries() const;

private:
    /// Removes the lock file while it is still this lock's, then ends the lock.
    void _release() noexcept;

    std::filesystem::path _save;
    sys::FileDescriptor _folder;  ///< the folder the lock file is in
    std::string _name;            ///< the lock file's name there
    sys::FileDescriptor _file;    ///< the lock file, locked; none when the lock is left out
};

}  // namespace core
