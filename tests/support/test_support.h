#pragma once

#include <QCoroTask>
#include <QCoroTimer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

namespace test_support {

// Runs the event loop until the predicate holds or the time is up; returns the predicate.
bool spinUntil(const std::function<bool()>& predicate,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Runs the event loop for the given time.
void spinFor(std::chrono::milliseconds duration);

// Runs a coroutine to its end on the main event loop and returns its value
// (rethrows its exception). Fails with std::runtime_error after the timeout.
template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    auto runner = [](QCoro::Task<T> t, std::optional<T>& v, std::exception_ptr& e,
                     bool& d) -> QCoro::Task<void> {
        try {
            v.emplace(co_await std::move(t));
        } catch (...) {
            e = std::current_exception();
        }
        d = true;
    };
    auto running = runner(std::move(task), value, error, done);
    if (!spinUntil([&] { return done; }, timeout)) {
        throw std::runtime_error("runTask: timed out");
    }
    if (error) std::rethrow_exception(error);
    return std::move(*value);
}

inline void runTask(QCoro::Task<void> task,
                    std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    std::exception_ptr error;
    bool done = false;
    auto runner = [](QCoro::Task<void> t, std::exception_ptr& e, bool& d) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            e = std::current_exception();
        }
        d = true;
    };
    auto running = runner(std::move(task), error, done);
    if (!spinUntil([&] { return done; }, timeout)) {
        throw std::runtime_error("runTask: timed out");
    }
    if (error) std::rethrow_exception(error);
}

}  // namespace test_support
