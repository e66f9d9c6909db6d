#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace completer_detail {

struct Empty {};

template <typename T>
using Stored = std::conditional_t<std::is_void_v<T>, Empty, T>;

}  // namespace completer_detail

// A one-shot result that many coroutines can await. The first complete() or
// completeError() wins; later ones are ignored. Awaiters resume synchronously
// inside the completing call, in the order they began waiting. Awaiting a
// completed completer does not suspend. Single-threaded; copies share state.
template <typename T = void>
class Completer {
    using Stored = completer_detail::Stored<T>;

    struct State {
        std::optional<Stored> value;
        std::exception_ptr error;
        bool completed = false;
        std::vector<std::coroutine_handle<>> waiters;
    };

public:
    Completer() : _state(std::make_shared<State>()) {}

    bool isCompleted() const { return _state->completed; }

    template <typename U = T>
        requires(!std::is_void_v<U>)
    bool complete(U value) {
        if (_state->completed) return false;
        _state->value.emplace(std::move(value));
        finish();
        return true;
    }

    template <typename U = T>
        requires std::is_void_v<U>
    bool complete() {
        if (_state->completed) return false;
        _state->value.emplace();
        finish();
        return true;
    }

    bool completeError(std::exception_ptr error) {
        if (_state->completed) return false;
        _state->error = error ? error : std::make_exception_ptr(std::runtime_error("unknown error"));
        finish();
        return true;
    }

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<State> state) : _state(std::move(state)) {}
        bool await_ready() const noexcept { return _state->completed; }
        void await_suspend(std::coroutine_handle<> handle) { _state->waiters.push_back(handle); }
        T await_resume() {
            if (_state->error) std::rethrow_exception(_state->error);
            if constexpr (!std::is_void_v<T>) {
                return *_state->value;  // every awaiter gets its own copy
            }
        }

    private:
        std::shared_ptr<State> _state;
    };

    // co_await completer.future();
    Awaiter future() const { return Awaiter(_state); }
    Awaiter operator co_await() const { return Awaiter(_state); }

private:
    void finish() {
        auto state = _state;  // keep alive while waiters run
        state->completed = true;
        auto waiters = std::move(state->waiters);
        state->waiters.clear();
        for (auto handle : waiters) handle.resume();
    }

    std::shared_ptr<State> _state;
};
