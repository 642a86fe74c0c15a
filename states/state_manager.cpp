#include "tarvelune/states/state_manager.hpp"

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

namespace states {
namespace {

// Before anything is called: a null screen on the stack would be called into at once.
void refuse_null(const std::unique_ptr<State>& state, const char* operation) {
    if (!state) throw std::invalid_argument(std::string(operation) + " was given a null screen");
}

}  // namespace

class StateManager::Dispatch {
public:
    explicit Dispatch(StateManager& stack) : _stack(stack) { ++_stack._running; }
    ~Dispatch() {
        if (--_stack._running == 0) {
            // Freeing a screen may run its destructor, which may touch the stack again:
            // take the list first so that cannot disturb it.
            auto retired = std::move(_stack._retired);
            _stack._retired.clear();
        }
    }
    Dispatch(const Dispatch&) = delete;
    Dispatch& operator=(const Dispatch&) = delete;

private:
    StateManager& _stack;
};

StateManager::~StateManager() {
    // Top first, the reverse of how they were put on. Each is taken off before it is freed, so
    // a destructor that looks at the stack finds it whole, without that screen.
    while (!_stack.empty()) _take_top();
}

State* StateManager::current() const { return _stack.empty() ? nullptr : _stack.back().get(); }

State* StateManager::bottom() const { return _stack.empty() ? nullptr : _stack.front().get(); }

void StateManager::push(std::unique_ptr<State> state) {
    refuse_null(state, "StateManager::push");
    Dispatch running(*this);
    if (State* covered = current()) covered->on_exit();
    _stack.push_back(std::move(state));
    _stack.back()->on_enter();
}

void StateManager::pop() {
    if (_stack.empty()) return;
    Dispatch running(*this);
    auto top = _take_top();
    top->on_exit();
    _retire(std::move(top));
    if (State* uncovered = current()) uncovered->on_enter();
}

void StateManager::switch_to(std::unique_ptr<State> state) {
    refuse_null(state, "StateManager::switch_to");
    Dispatch running(*this);
    if (!_stack.empty()) {
        auto top = _take_top();
        top->on_exit();
        _retire(std::move(top));
    }
    _stack.push_back(std::move(state));
    _stack.back()->on_enter();
}

void StateManager::handle_event(const gfx::Event& event) {
    Dispatch running(*this);
    if (State* top = current()) top->handle_event(event);
}

bool StateManager::idle() const {
    if (_stack.empty()) return false;
    for (const auto& screen : _stack)
        if (!screen->idle()) return false;
    return true;
}

std::optional<double> StateManager::wake_at() const {
    std::optional<double> earliest;
    for (const auto& screen : _stack) {
        const std::optional<double> at = screen->wake_at();
        // A NaN asks for nothing it could ever be woken at.
        if (at && !std::isnan(*at) && (!earliest || *at < *earliest)) earliest = at;
    }
    return earliest;
}

void StateManager::update() {
    Dispatch running(*this);
    if (State* top = current()) top->update();
}

void StateManager::draw(gfx::Surface& surface) {
    Dispatch running(*this);
    // By index: a screen's draw may push or pop, which can move the vector's storage.
    for (std::size_t i = 0; i < _stack.size(); ++i) _stack[i]->draw(surface);
}

void StateManager::quit(int status) {
    if (!_exit_status) _exit_status = status;
}

std::unique_ptr<State> StateManager::_take_top() {
    auto top = std::move(_stack.back());
    _stack.pop_back();
    return top;
}

void StateManager::_retire(std::unique_ptr<State> state) { _retired.push_back(std::move(state)); }

}  // namespace states
