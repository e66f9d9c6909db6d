#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <QCoroFuture>
#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// Runs a job on a background thread of its own pool (not the device worker
// pool) and resumes the awaiting coroutine on its thread with the result, or
// nullopt when the job threw. The job must work on data of its own (copies):
// it may run side by side with other jobs and with the main thread.
class BackgroundJob {
public:
    template <typename R>
    static QCoro::Task<std::optional<R>> run(std::function<R()> job) {
        auto promise = std::make_shared<QPromise<std::optional<R>>>();
        QFuture<std::optional<R>> future = promise->future();
        promise->start();
        pool().start([promise, job = std::move(job)]() mutable {
            std::optional<R> result;
            try {
                result.emplace(job());
            } catch (...) {
            }
            promise->addResult(std::move(result));
            promise->finish();
        });
        co_return co_await future;
    }

    // Blocks until every started job has ended (tests and shutdown).
    static void waitForAll() { pool().waitForDone(); }
    // The most threads its jobs run on at once.
    static int maxThreads() { return pool().maxThreadCount(); }

private:
    static QThreadPool& pool();
};
