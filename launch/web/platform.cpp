// A game in a web page. The browser calls the page's main loop once a display refresh
// (requestAnimationFrame), and each call is one step of the game; while the game rests the loop
// is paused, an input event resumes it, and the end of the rest steps the game from its timer,
// so a page at rest wakes no more often than the desktop's game. The page's files live in memory; the page's script
// (page.js) keeps the save folder in the browser's storage (IndexedDB): each save is copied
// there once it is in place, and counts as kept once the copy has ended.
#include "../internal/platform.hpp"

#include <emscripten.h>
#include <emscripten/eventloop.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "tarvelune/graphics/platform.hpp"

namespace launch::internal {
namespace {

GameRun* _game = nullptr;  ///< the page's game, from its start to the end of the page
bool _paused = false;
long _wake_timer = 0;

// Copies the page's save folder to the browser's storage, and once the copy that holds what is
// there now has ended, calls tarvelune_save_kept(`save`, whether it failed); the copies of
// several saves in a row are made one after the other.
EM_JS(void, flush_save_folder, (int save), { Module.tarveluneStorage.flush(save); });

// Why the last copy to the browser's storage failed, or "" when it did not; held in `out`.
EM_JS(int, storage_trouble, (char* out, int size), {
    const why = Module.tarveluneStorage.trouble;
    stringToUTF8(why, out, size);
    return lengthBytesUTF8(why);
});

// The saves whose folder is being copied, by number, each with what waits to hear it is kept.
std::map<int, std::function<void(const std::string&)>> _being_kept;
int _next_save = 0;

// The game is over: the page says so once the last copy of the save is kept.
EM_JS(void, page_ended, (int status), { Module.tarveluneEnded(status); });

void resume() {
    if (!_paused) return;
    _paused = false;
    if (_wake_timer != 0) emscripten_clear_timeout(_wake_timer);
    _wake_timer = 0;
    emscripten_resume_main_loop();
}

void woken_by_timer(void*);

// One step of the game: from the main loop, or at the end of a rest.
void step() {
    // A refresh comes every sixtieth of a second or so, not on the frame clock's grid: a frame
    // due within half a frame is run now rather than a refresh later.
    const std::uint32_t early_ms = static_cast<std::uint32_t>(500 / std::max(_game->settings().fps, 1));
    if (!_game->step(early_ms)) {
        emscripten_cancel_main_loop();
        gfx::on_event_queued({});
        page_ended(_game->finish());
        return;
    }
    if (_game->resting()) {
        if (!_paused) emscripten_pause_main_loop();
        _paused = true;
        _wake_timer = emscripten_set_timeout(woken_by_timer, _game->wait_ms(), nullptr);
    } else {
        resume();
    }
}

// The end of a rest steps the game there and then: were the main loop resumed instead, each
// rest would end with its timer and then an animation frame, two wake-ups where the desktop
// has one. A step that rests again sets the next timer; one that does not resumes the loop.
void woken_by_timer(void*) {
    _wake_timer = 0;
    step();
}

void frame() { step(); }

}  // namespace

int drive(std::unique_ptr<GameRun> game) {
    if (!game->start()) {
        const int status = game->finish();
        page_ended(status);
        return status;
    }
    // Kept for the page's life: main() is left as the main loop starts.
    _game = game.release();
    gfx::on_event_queued(resume);
    emscripten_set_main_loop(frame, 0, true);
    return 0;  // not reached
}

void keep_saves(core::SaveManager& save) {
    save.after_save = [](const std::filesystem::path&, std::function<void(const std::string&)> kept) {
        // The file lives only as long as the page does until the copy has ended: the save
        // counts once it has, and a copy that failed (no room left, storage refused in a
        // private window) is this save's failure.
        const int number = ++_next_save;
        _being_kept.emplace(number, std::move(kept));
        flush_save_folder(number);
    };
}

}  // namespace launch::internal

// A copy of the save folder to the browser's storage has ended (page.js): `save` is kept, or
// not when `failed`.
extern "C" EMSCRIPTEN_KEEPALIVE void tarvelune_save_kept(int save, int failed) {
    using launch::internal::_being_kept;
    const auto found = _being_kept.find(save);
    if (found == _being_kept.end()) return;
    const std::function<void(const std::string&)> kept = std::move(found->second);
    _being_kept.erase(found);
    std::string why;
    if (failed != 0) {
        char cause[256];
        launch::internal::storage_trouble(cause, sizeof cause);
        why = std::string("the browser did not keep the save: ") + cause;
    }
    if (kept) kept(why);
}

// The page is hidden or left (page.js): the game saves now, as it would on a quit.
extern "C" EMSCRIPTEN_KEEPALIVE void tarvelune_page_hidden() {
    if (launch::internal::_game != nullptr) launch::internal::_game->save_now();
}
