#include "tarvelune/core/background_saver.hpp"

#include <exception>
#include <memory>
#include <new>
#include <system_error>
#include <utility>

#include "tarvelune/system/thread_without_signals.hpp"

#include "tarvelune/system/system_calls.hpp"

namespace core {

BackgroundSaver::BackgroundSaver(SaveManager& manager)
    : _manager(manager), _self(std::make_shared<BackgroundSaver*>(this)) {}

BackgroundSaver::~BackgroundSaver() {
    finish();
    // A file still being kept is no longer this saver's to hear of.
    std::lock_guard lock(_mutex);
    *_self = nullptr;
}

void BackgroundSaver::save(Mapping data) {
    {
        std::unique_lock lock(_mutex);
        _waiting = std::move(data);  // a save still waiting is merged into this one
        if (!_thread.joinable() && !sys::threads_available()) {
            // A system of one thread: every save is written here and now, as it always is there.
            Mapping now = std::move(*_waiting);
            _waiting.reset();
            _writing = true;
            lock.unlock();
            _write(now, lock);
            return;
        }
        if (!_thread.joinable()) {
            std::string why;
            try {
                // Signals meant for the game must reach the frame loop's thread, never this one.
                _thread = sys::start_without_signals([this] { _run(); });
            } catch (const std::system_error& e) {
                why = e.code().message();
            } catch (const std::bad_alloc&) {
                why = "not enough memory";
            }
            if (!_thread.joinable()) {
                // The save is still made: here and now, which only holds this frame up.
                if (!_said_no_thread) {
                    _said_no_thread = true;
                    _failures.push_back(_manager.filepath.string() +
                                        ": no thread could be started to save it (the system's limit of threads "
                                        "or memory: " + why + "); it is saved on the game's own thread instead");
                }
                Mapping now = std::move(*_waiting);
                _waiting.reset();
                _writing = true;
                lock.unlock();
                _write(now, lock);
                return;
            }
        }
    }
    _changed.notify_all();
}

// Whether nothing handed over is still on its way. With one thread, a file still being kept is
// not waited for: the answer can only come once the caller has returned.
bool BackgroundSaver::_settled() const {
    return !_waiting && !_writing && (_keeping == 0 || !sys::threads_available());
}

bool BackgroundSaver::wait() {
    std::unique_lock lock(_mutex);
    _changed.wait(lock, [this] { return _settled(); });
    return _last_written;
}

bool BackgroundSaver::finish() {
    {
        std::unique_lock lock(_mutex);
        _changed.wait(lock, [this] { return _settled(); });
        _stopping = true;
    }
    // The thread goes too, and the next save starts another: a process forked after finish()
    // (a test's death test, say) then has no saver thread it would wait for in vain.
    _changed.notify_all();
    if (_thread.joinable()) _thread.join();
    std::lock_guard lock(_mutex);
    _stopping = false;
    return _last_written;
}

std::vector<std::string> BackgroundSaver::take_failures() {
    std::lock_guard lock(_mutex);
    return std::exchange(_failures, {});
}

std::string BackgroundSaver::trouble() {
    std::lock_guard lock(_mutex);
    return _trouble;
}

void BackgroundSaver::_run() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _changed.wait(lock, [this] { return _waiting || _stopping; });
        if (!_waiting) return;  // stopping, nothing left to write
        Mapping data = std::move(*_waiting);
        _waiting.reset();
        _writing = true;
        lock.unlock();
        _write(data, lock);
    }
}

namespace {

// The last part of a failure's message, its cause ("Permission denied").
std::string brief_cause(const std::string& message) {
    const std::size_t colon = message.rfind(": ");
    return colon == std::string::npos ? message : message.substr(colon + 2);
}

}  // namespace

// One save's file on its way to being kept, shared by the save and the call that says it is
// kept, which may come after the save is over (a web page's copy to the browser's storage).
struct BackgroundSaver::Keeping {
    std::shared_ptr<BackgroundSaver*> saver;  ///< nullptr once the saver is gone
    bool answered = false;                    ///< kept before the save returned
    std::string why_not;                      ///< and why not, if it was not
    bool waited_for = false;  ///< the save returned first: its outcome is held until kept
    bool written = false;     ///< held: whether the save went where the next start reads it
    std::string trouble;      ///< held: what the save said of itself

    void kept(const std::string& why) {
        if (*saver != nullptr) (*saver)->_kept(*this, why);
    }
};

// All of a Keeping is read and changed under the saver's mutex: the answer may come from
// another thread while the save is still being recorded.
void BackgroundSaver::_kept(Keeping& keeping, const std::string& why_not) {
    std::lock_guard lock(_mutex);
    if (!keeping.waited_for) {
        keeping.answered = true;
        keeping.why_not = why_not;
        return;
    }
    --_keeping;
    if (why_not.empty()) {
        _last_written = keeping.written;
        _trouble = keeping.trouble;
    } else {
        _last_written = false;
        try {
            _failures.push_back(_manager.filepath.string() + ": " + why_not);
            _trouble = brief_cause(why_not);
        } catch (const std::bad_alloc&) {
            // Nothing can be said without memory; the status still says the save failed.
        }
    }
    _changed.notify_all();
}

void BackgroundSaver::_write(Mapping& data, std::unique_lock<std::mutex>& lock) {
    std::optional<std::string> failure;
    std::string trouble;
    bool out_of_memory = false;
    std::shared_ptr<Keeping> keeping;
    try {
        try {
            keeping = std::make_shared<Keeping>();
            keeping->saver = _self;
            _manager.save(data, [keeping](const std::string& why_not) { keeping->kept(why_not); });
            if (_manager.conflict_copy()) trouble = "the file was changed by another program";
        } catch (const SaveConflict& e) {
            failure = e.what();
            trouble = "the file was changed by another program";
        } catch (const SaveNotDurable& e) {
            failure = e.what();
            trouble = "it may not be on disk yet";
        } catch (const SaveError& e) {
            failure = e.what();
            trouble = brief_cause(e.what());
        } catch (const std::bad_alloc&) {
            out_of_memory = true;
        } catch (const std::exception& e) {
            failure = _manager.filepath.string() + ": cannot save: " + e.what();
            trouble = brief_cause(e.what());
        }
    } catch (const std::bad_alloc&) {
        out_of_memory = true;  // even the message could not be made
    }
    data.clear();  // what it refers to may go once the save is over

    lock.lock();
    _writing = false;
    if (keeping && keeping->answered && !keeping->why_not.empty() && !failure && !out_of_memory) {
        try {
            failure = _manager.filepath.string() + ": " + keeping->why_not;
            trouble = brief_cause(keeping->why_not);
        } catch (const std::bad_alloc&) {
            out_of_memory = true;
        }
    }
    // Saves that go to a conflicting copy are safe but not where the next start reads them.
    const bool written = !failure && !out_of_memory && !_manager.conflict_copy();
    // A save in place whose file is not kept yet counts once it is: until then the last kept
    // save still says how saving goes. A save that failed says so now.
    if (written && keeping && !keeping->answered) {
        keeping->waited_for = true;
        keeping->written = written;
        keeping->trouble = std::move(trouble);
        ++_keeping;
        _changed.notify_all();
        return;
    }
    _last_written = written;
    try {
        if (out_of_memory) {
            failure = _manager.filepath.string() + ": cannot save: not enough memory; the file keeps what was saved last";
            trouble = "not enough memory";
        }
        if (failure) _failures.push_back(std::move(*failure));
        _trouble = std::move(trouble);
    } catch (const std::bad_alloc&) {
        // Nothing can be said without memory; the status still says the save failed.
    }
    _changed.notify_all();
}

}  // namespace core
