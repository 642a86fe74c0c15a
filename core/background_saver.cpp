#include "tarvelune/core/background_saver.hpp"

#include <exception>
#include <new>
#include <utility>

#include <pthread.h>
#include <signal.h>

namespace core {
namespace {

// The saver thread starts with every signal blocked, so that signals meant for the game
// (SIGTERM, SIGINT, SIGHUP) always reach the thread that runs the frame loop and wake its wait
// for events, rather than a thread that only writes files.
template <typename Run>
std::thread start_without_signals(Run run) {
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
        std::thread thread(std::move(run));
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return thread;
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        throw;
    }
}

}  // namespace

BackgroundSaver::BackgroundSaver(SaveManager& manager) : _manager(manager) {}

BackgroundSaver::~BackgroundSaver() { finish(); }

void BackgroundSaver::save(Mapping data) {
    {
        std::lock_guard lock(_mutex);
        _waiting = std::move(data);  // a save still waiting is merged into this one
        if (!_thread.joinable()) _thread = start_without_signals([this] { run(); });
    }
    _changed.notify_all();
}

bool BackgroundSaver::wait() {
    std::unique_lock lock(_mutex);
    _changed.wait(lock, [this] { return !_waiting && !_writing; });
    return _last_written;
}

bool BackgroundSaver::finish() {
    {
        std::unique_lock lock(_mutex);
        _changed.wait(lock, [this] { return !_waiting && !_writing; });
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

void BackgroundSaver::run() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _changed.wait(lock, [this] { return _waiting || _stopping; });
        if (!_waiting) return;  // stopping, nothing left to write
        Mapping data = std::move(*_waiting);
        _waiting.reset();
        _writing = true;
        lock.unlock();

        std::optional<std::string> failure;
        try {
            _manager.save(data);
        } catch (const SaveError& e) {
            failure = e.what();
        } catch (const std::bad_alloc&) {
            failure = _manager.filepath.string() + ": cannot save: not enough memory";
        } catch (const std::exception& e) {
            failure = _manager.filepath.string() + ": cannot save: " + e.what();
        }
        data.clear();  // what it refers to may go once the save is over

        lock.lock();
        _writing = false;
        _last_written = !failure;
        if (failure) _failures.push_back(std::move(*failure));
        _changed.notify_all();
    }
}

}  // namespace core
