/** @file Saving on a thread of its own, so a save never holds up the frame it was asked in. */
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tarvelune/core/persistence.hpp"

namespace core {

/// Runs a SaveManager's saves on one saver thread. A save asked for while another is being
/// written waits; if several wait, only the last is written, since it holds everything the
/// others did (saves replace the whole file). The file on disk is therefore always a whole
/// save, never older than the last one finished, and the crash safety is the manager's own.
/// Failures are kept for the caller's thread to report, since only it knows how.
///
/// The values handed over are read on the saver thread: hand copies, or views of what does not
/// change while it is read (an AppendOnlyView of a list that is only added to, for one). The
/// manager is not to be used by anyone else while a save runs.
class BackgroundSaver {
public:
    /// Saves through `manager`, which must outlive this saver; no thread runs until the first save.
    explicit BackgroundSaver(SaveManager& manager);
    /// Writes what is still waiting, then stops the thread.
    ~BackgroundSaver();
    BackgroundSaver(const BackgroundSaver&) = delete;
    BackgroundSaver& operator=(const BackgroundSaver&) = delete;

    /// Hands `data` over to be saved, and returns at once. When no saver thread can be started
    /// (the system's limit of threads, or of memory), the save is written on the calling thread
    /// instead, before this returns, and the first time it happens take_failures says so.
    void save(Mapping data);

    /// Waits until every save handed over is written or has failed. True when the last one was
    /// written where the next start reads it (or none was asked for): false when it failed, and
    /// false too once another program's change sent the saves to a conflicting copy. Where the
    /// manager's after_save keeps a file later than the save (SaveManager::after_save), a save
    /// counts once its file is kept, and is waited for until then; only on a system of one
    /// thread (a web page), where that answer can come only once this has returned, is it not
    /// waited for: the answer is then that of the last save kept, and trouble() and
    /// take_failures() say the rest once it comes.
    bool wait();

    /// wait(), and stops the thread until the next save. True as for wait().
    bool finish();

    /// Messages ("<path>: <cause>") of the saves that failed since the last call, oldest first,
    /// with the notice of a save written without a thread of its own.
    std::vector<std::string> take_failures();

    /// Why the last finished save is not in the save file, in a few words for a window's title
    /// ("Permission denied"); "" when it is there (or none was asked for).
    std::string trouble();

private:
    struct Keeping;
    void _run();
    bool _settled() const;
    /// Hears that a save's file is kept (or why not): recorded now, or by the save itself when it
    /// has not been recorded yet.
    void _kept(Keeping& keeping, const std::string& why_not);
    /// Writes `data` with the mutex not held, then records how it went under `lock`.
    void _write(Mapping& data, std::unique_lock<std::mutex>& lock);

    SaveManager& _manager;
    std::mutex _mutex;
    std::condition_variable _changed;
    std::optional<Mapping> _waiting;
    bool _writing = false;
    bool _stopping = false;
    bool _last_written = true;
    int _keeping = 0;  ///< saves in place whose files are not kept yet
    std::vector<std::string> _failures;
    std::string _trouble;
    bool _said_no_thread = false;  ///< the notice of a save without its thread is given once
    std::thread _thread;  ///< started by a save, stopped by finish()
    std::shared_ptr<BackgroundSaver*> _self;  ///< this, for a file kept later; nullptr once gone
};

}  // namespace core
