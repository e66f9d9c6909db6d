#pragma once

#include <QCoroTask>
#include <QCoroTimer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>

#include "tests/support/qstring_printer.h"

namespace test_support {

// Runs the event loop until the predicate holds or the time is up; returns the
// predicate. The default bound is one a busy machine cannot reach.
bool spinUntil(const std::function<bool()>& predicate,
               std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Runs the event loop for the given time.
void spinFor(std::chrono::milliseconds duration);

// Runs a coroutine to its end on the main event loop and returns its value
// (rethrows its exception). Fails with std::runtime_error after the timeout;
// the coroutine may then still run: its state outlives this call.
template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    struct State {
        std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
        std::exception_ptr error;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    auto runner = [](QCoro::Task<T> t, std::shared_ptr<State> s) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(t);
                s->value.emplace();
            } else {
                s->value.emplace(co_await std::move(t));
            }
        } catch (...) {
            s->error = std::current_exception();
        }
        s->done = true;
    };
    auto running = runner(std::move(task), state);
    if (!spinUntil([state] { return state->done; }, timeout)) {
        throw std::runtime_error("runTask: timed out");
    }
    if (state->error) std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>) return std::move(*state->value);
}

}  // namespace test_support
