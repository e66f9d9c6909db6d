#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <QCoroFuture>
#include <QCoroTask>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// Runs a job on a background thread of its own pool (not the device worker
// pool) and resumes the awaiting coroutine on its thread with the result, or
// nullopt when the job threw. The job must work on data of its own (copies):
// it may run side by side with other jobs and with the main thread.
//
// The program ends the jobs before the application object goes (stopAll):
// a long job checks stopRequested() and gives up by throwing Stopped.
class BackgroundJob {
public:
    struct Stopped : std::exception {
        const char* what() const noexcept override { return "Stopped: the program ends"; }
    };

    template <typename R>
    static QCoro::Task<std::optional<R>> run(std::function<R()> job) {
        auto promise = std::make_shared<QPromise<std::optional<R>>>();
        QFuture<std::optional<R>> future = promise->future();
        promise->start();
        auto work = [promise, job = std::move(job)]() mutable {
            std::optional<R> result;
            try {
                if (!stopRequested()) result.emplace(job());
            } catch (...) {
            }
            promise->addResult(std::move(result));
            promise->finish();
        };
        if (stopRequested()) {
            work();  // ends at once with nullopt
        } else {
            pool().start(std::move(work));
        }
        co_return co_await future;
    }

    // Shares an object that its last holder lets go on a background thread:
    // a large fleet's copies take milliseconds to free. After stopAll(), and
    // for a holder on a background thread, it goes at once.
    template <typename T>
    static std::shared_ptr<const T> sharedFreedInBackground(std::unique_ptr<T> object) {
        return std::shared_ptr<const T>(object.release(), [](const T* freed) {
            if (stopRequested() || onBackgroundThread()) {
                delete freed;
            } else {
                pool().start([freed] { delete freed; });
            }
        });
    }

    // True once stopAll() was called: jobs give up.
    static bool stopRequested() { return stopping().load(std::memory_order_relaxed); }

    // The end of the program's jobs, before the application object goes:
    // asks every job to give up, blocks until every started one has ended and
    // its thread is gone, and runs no later one. Main thread.
    static void stopAll();

    // Blocks until every started job has ended (tests).
    static void waitForAll() { pool().waitForDone(); }
    // The most jobs that run at once (each on a thread of its own).
    static int maxThreadCount() { return pool().maxThreadCount(); }
    // Runs jobs again after stopAll() (tests).
    static void restartForTesting() { stopping().store(false); }

private:
    static QThreadPool& pool();
    static bool onBackgroundThread();
    static std::atomic<bool>& stopping();
};
